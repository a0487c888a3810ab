/*
 * Brings the viewer back to a known state between test cases. startViewerIn resets before it runs
 * init, since the reset would undo what init sets, and reshapes last.
 */
#include "ViewerState.h"

#include "Child.h"
#include "Viewer.h"

#include <GL/freeglut.h>

#include <unistd.h>

#include <stdexcept>

void resetViewerState() {
    viewerState = {};
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glBlendFunc(GL_ONE, GL_ZERO);
    glFrontFace(GL_CCW);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glLineWidth(1.0f);
    glutIdleFunc(nullptr);
}

std::string initIn(const std::string& dir) {
    char previous[4096];
    // The working directory belongs to the whole process, so it is saved here and restored after
    // init.
    if (getcwd(previous, sizeof previous) == nullptr || chdir(dir.c_str()) != 0)
        throw std::runtime_error("cannot enter " + dir);
    const std::string out = capturedStdout(init);
    if (chdir(previous) != 0)
        throw std::runtime_error("cannot go back to the working directory");
    return out;
}

std::string startViewerIn(const std::string& dir) {
    resetViewerState();
    const std::string out = initIn(dir);
    reshape(windowWidth, windowHeight);
    return out;
}
