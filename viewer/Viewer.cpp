// Viewer state and the fixed GL state set once at start-up.
#include "Viewer.h"
#include "ViewerText.h"

#include <GL/gl.h>

#include <cstdio>

int windowWidth = 640;
int windowHeight = 640;
const char* windowTitle = kWindowTitle;
int transparencyOn = 1;
int orthographicOn = 0;
int clockwiseFront = 0;
int spinOn = 0;
float objectScale = 0.75f;
float zoomFactor = 1.0125f;
float orthoHalfExtent = 3.0f;
Vec3 eye(0.0f, 0.0f, -5.0f);
Vec3 target(0.0f, 0.0f, 0.0f);
float cameraHeading = 0.0f;
Vec3 rotation(0.0f, 0.0f, 0.0f);
unsigned int faceTextures[6] = {0, 0, 0, 0, 0, 0};
int lastMouseX = 0;
int lastMouseY = 0;
int dragState = 0;

void init() {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND); // transparencyOn starts at 1
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    loadFaceTextures();
    glLineWidth(3.0f);
    std::fputs(kHelpText, stdout);
    // Whoever reads the output through a pipe or a log sees it now, not at exit.
    std::fflush(stdout);
}
