#include "GlWindow.h"

#include "Child.h"
#include "ViewerText.h"

#include <GL/freeglut.h>
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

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

Display* waitForDisplay() {
    const auto end = std::chrono::steady_clock::now() + waitLimit(std::chrono::seconds(10));
    do {
        if (Display* display = XOpenDisplay(nullptr))
            return display;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return nullptr;
}

void openTestWindow() {
    if (opened)
        return;
    opened = true;
    // Held until the window exists, so that the display keeps a client and
    // does not reset under glutInit.
    Display* probe = waitForDisplay();
    int argc = 1;
    char name[] = "orvalis-test";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(kDisplayMode);
    glutInitWindowSize(kWindowSide, kWindowSide);
    glutCreateWindow("orvalis-test");
    glutDisplayFunc(countingDisplay);
    if (probe != nullptr)
        XCloseDisplay(probe);
    // Wait until the window is mapped and has drawn once: before that freeglut
    // holds redisplay requests back, and GL reads of the window mean nothing.
    const int end = glutGet(GLUT_ELAPSED_TIME) + 10000;
    while (displayCount == 0 && glutGet(GLUT_ELAPSED_TIME) < end)
        glutMainLoopEvent();
    displayCount = 0;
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
