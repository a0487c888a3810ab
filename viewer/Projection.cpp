// Viewport, projection and the perspective camera, kept in step with the window.
#include "Viewer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

void updateCameraTarget() {
    target[2] = static_cast<float>(eye[2] - std::cos(static_cast<double>(cameraHeading)));
    target[0] = static_cast<float>(eye[0] + std::sin(static_cast<double>(cameraHeading)));
}

void reshape(int w, int h) {
    // A window with no height has no aspect ratio; keep the last good set-up.
    if (h == 0)
        return;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (orthographicOn != 0) {
        const double e = orthoHalfExtent;
        // A cube, not a box of the window's shape: the picture stretches with the window.
        glOrtho(-e, e, -e, e, -e, e);
        eye[2] = 0.0f;
    } else {
        gluPerspective(60.0, static_cast<double>(w) / static_cast<double>(h), 0.1, 1000.0);
        eye[2] = 5.0f;
        updateCameraTarget();
    }
    glMatrixMode(GL_MODELVIEW);
    windowWidth = w;
    windowHeight = h;
}
