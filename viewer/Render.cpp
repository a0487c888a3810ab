// One frame: view, rotation, scale, and the cube.
#include "Viewer.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

namespace {

struct Face {
    int texture;           // index into faceTextures
    float corner[4][3];    // counter-clockwise seen from outside
};

// Corners in the order of the texture coordinates below; (0, 0) is the lower
// left corner of each side face seen from outside, so a bottom-up image stands
// upright.
const Face kFaces[kFaceCount] = {
    {0, {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}},         // front, z = +1
    {1, {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}}},     // back, z = -1
    {2, {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}},     // left, x = -1
    {3, {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}}},         // right, x = +1
    {4, {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}}},         // top, y = +1
    {5, {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}},     // bottom, y = -1
};
const float kTexCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

} // namespace

void drawCube() {
    for (const Face& face : kFaces) {
        // The texture cannot change inside glBegin/glEnd: one quad each.
        glBindTexture(GL_TEXTURE_2D, faceTextures[face.texture]);
        glBegin(GL_QUADS);
        for (int c = 0; c < 4; ++c) {
            glTexCoord2f(kTexCoords[c][0], kTexCoords[c][1]);
            glVertex3f(face.corner[c][0], face.corner[c][1], face.corner[c][2]);
        }
        glEnd();
    }
}

void drawScaledCube(float size) {
    glScalef(size, size, size);
    if (transparencyOn == 0) {
        drawCube();
        return;
    }
    // Blending needs the far faces in the colour buffer before the near ones
    // are laid over them; culling splits the cube into those two halves, and
    // the depth test keeps the far half from covering the near one.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    drawCube();
    glCullFace(GL_BACK);
    drawCube();
    glDisable(GL_CULL_FACE);
}

void drawFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (orthographicOn == 0)
        gluLookAt(eye[0], eye[1], eye[2], target[0], target[1], target[2], 0.0, 1.0, 0.0);
    glRotatef(rotation[0], 1.0f, 0.0f, 0.0f);
    glRotatef(rotation[1], 0.0f, 1.0f, 0.0f);
    glRotatef(rotation[2], 0.0f, 0.0f, 1.0f);
    glScalef(objectScale, objectScale, objectScale);
    drawScaledCube(2.0f);
}

void display() {
    drawFrame();
    glutSwapBuffers();
}
