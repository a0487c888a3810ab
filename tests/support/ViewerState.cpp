#include "ViewerState.h"

#include "Viewer.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <stdexcept>

void resetViewerState() {
    windowWidth = 640;
    windowHeight = 640;
    transparencyOn = 1;
    orthographicOn = 0;
    clockwiseFront = 0;
    spinOn = 0;
    objectScale = 0.75f;
    eye = Vec3(0.0f, 0.0f, -5.0f);
    target = Vec3(0.0f, 0.0f, 0.0f);
    cameraHeading = 0.0f;
    rotation = Vec3(0.0f, 0.0f, 0.0f);
    lastMouseX = 0;
    lastMouseY = 0;
    dragState = 0;
    glEnable(GL_BLEND);
    glFrontFace(GL_CCW);
    glDisable(GL_CULL_FACE);
    glutIdleFunc(nullptr);
}

std::string initIn(const std::string& dir) {
    char previous[4096];
    if (getcwd(previous, sizeof previous) == nullptr || chdir(dir.c_str()) != 0)
        throw std::runtime_error("cannot enter " + dir);
    ::testing::internal::CaptureStdout();
    init();
    const std::string out = ::testing::internal::GetCapturedStdout();
    if (chdir(previous) != 0)
        throw std::runtime_error("cannot go back to the working directory");
    return out;
}
