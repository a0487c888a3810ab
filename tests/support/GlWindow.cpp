#include "GlWindow.h"

#include <GL/freeglut.h>

namespace {

bool opened = false;
void (*wrapped)() = nullptr;
int displayCount = 0;

void countingDisplay() {
    ++displayCount;
    if (wrapped != nullptr)
        wrapped();
}

} // namespace

void openTestWindow() {
    if (opened)
        return;
    opened = true;
    int argc = 1;
    char name[] = "orvalis-test";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(640, 640);
    glutCreateWindow("orvalis-test");
    glutDisplayFunc(countingDisplay);
    // Let the window map and take its first exposure before any test looks.
    pumpEvents(50);
    displayCount = 0;
}

void pumpEvents(int milliseconds) {
    const int end = glutGet(GLUT_ELAPSED_TIME) + milliseconds;
    while (glutGet(GLUT_ELAPSED_TIME) < end)
        glutMainLoopEvent();
}

void countDisplays(void (*display)()) {
    wrapped = display;
    glutDisplayFunc(countingDisplay);
    glutMainLoopEvent();
    displayCount = 0;
}

int displaysSinceLastCheck() {
    glutMainLoopEvent();
    const int n = displayCount;
    displayCount = 0;
    return n;
}
