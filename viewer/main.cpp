// orvalis-demo: a textured cube drawn translucent in two culled passes.
// Keys: T/t transparency, p projection, f front-face winding, z/x zoom,
// space spin, Escape/Q/q quit. Mouse: left drag turns, middle click resets.
#include "Viewer.h"

#include <GL/freeglut.h>

static_assert(kGlutRgb == GLUT_RGB && kGlutDouble == GLUT_DOUBLE && kGlutAlpha == GLUT_ALPHA &&
                  kGlutDepth == GLUT_DEPTH && kGlutStencil == GLUT_STENCIL && kGlutMultisample == GLUT_MULTISAMPLE,
              "the display-mode bits are the toolkit's");
static_assert(kDisplayMode == (GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH), "the display mode is RGB, double, depth");

int main(int, char** argv) {
    // The toolkit would take options such as -display from the command line;
    // the program reads none, so it is handed only the program name.
    int toolkitArgc = 1;
    char* toolkitArgv[] = {argv[0], nullptr};
    glutInit(&toolkitArgc, toolkitArgv);

    glutInitDisplayMode(kDisplayMode);
    glutInitWindowSize(windowWidth, windowHeight);
    glutCreateWindow(windowTitle);
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutKeyboardFunc(keyboard);
    glutMouseFunc(mouse);
    glutMotionFunc(motion);
    init();
    glutMainLoop();
    return 0;
}
