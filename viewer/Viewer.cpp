// Viewer state and the fixed GL state set once at start-up.
#include "Viewer.h"
#include "ViewerText.h"

#include <GL/gl.h>

#include <cstdio>

// Constant-initialised: set before any code of the program runs.
ViewerState viewerState;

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
