// The start-up floor: a freeglut program that opens a 640 x 640 window with
// the viewer's visual and swaps once, doing nothing else.
#include "ViewerText.h"

#include <GL/freeglut.h>

namespace {
void display() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
}
} // namespace

int main(int, char** argv) {
    int argc = 1;
    char* args[] = {argv[0], nullptr};
    glutInit(&argc, args);
    glutInitDisplayMode(kDisplayMode);
    glutInitWindowSize(kWindowSide, kWindowSide);
    glutCreateWindow("bare window");
    glutDisplayFunc(display);
    glutMainLoop();
    return 0;
}
