// Keyboard, mouse, motion and idle: each turns an event into a state change
// and asks for a redisplay.
#include "Viewer.h"

#include <GL/freeglut.h>

#include <cmath>
#include <cstdlib>

namespace {

constexpr float kTwoTo31 = 2147483648.0f;

// The spin runs exactly while idle is registered.
void runSpin(bool running) { glutIdleFunc(running ? idle : nullptr); }

} // namespace

float wrapAngle(float degrees) {
    if (!std::isfinite(degrees))
        return 0.0f;
    if (std::fabs(degrees) < kTwoTo31) {
        const int turns = static_cast<int>(degrees) / 360;
        return static_cast<float>(degrees - turns * 360.0);
    }
    // A float this large is a whole number, so fmod yields exactly what the
    // integer arithmetic above would if int had no bounds.
    return static_cast<float>(std::fmod(static_cast<double>(degrees), 360.0));
}

void mouse(int button, int state, int x, int y) {
    if (button == GLUT_LEFT_BUTTON && state == GLUT_DOWN) {
        lastMouseX = x;
        lastMouseY = y;
        dragState = GLUT_DOWN;
        // Long spinning grows the angles without bound; a press brings them
        // back so the drag and the spin start again from a small angle.
        rotation[0] = wrapAngle(rotation[0]);
        rotation[1] = wrapAngle(rotation[1]);
        if (spinOn != 0)
            runSpin(false); // paused for the drag
    } else if (button == GLUT_MIDDLE_BUTTON && state == GLUT_DOWN) {
        rotation[0] = 0.0f;
        rotation[1] = 0.0f;
    } else if (button == GLUT_LEFT_BUTTON && state == GLUT_UP) {
        dragState = -1;
        if (spinOn != 0)
            runSpin(true);
    }
    glutPostRedisplay();
}

void motion(int x, int y) {
    if (dragState == 0) {
        // A fifth of a degree per pixel: right turns about +y, down about +x.
        rotation[1] = static_cast<float>(rotation[1] - (lastMouseX - x) / 5.0);
        rotation[0] = static_cast<float>(rotation[0] - (lastMouseY - y) / 5.0);
        lastMouseX = x;
        lastMouseY = y;
    }
    glutPostRedisplay();
}

void idle() {
    // Each step grows every angle by a thousandth, so a turned cube spins ever faster.
    for (int i = 0; i < 3; ++i)
        rotation[i] = static_cast<float>(rotation[i] + rotation[i] / 1000.0);
    glutPostRedisplay();
}

void keyboard(unsigned char key, int, int) {
    switch (key) {
    case 27:
    case 'Q':
    case 'q':
        std::exit(1);
    case ' ':
        spinOn = !spinOn;
        runSpin(spinOn != 0);
        break;
    case 'T':
    case 't':
        transparencyOn = !transparencyOn;
        if (transparencyOn != 0)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        break;
    case 'f':
        clockwiseFront = !clockwiseFront;
        glFrontFace(clockwiseFront != 0 ? GL_CW : GL_CCW);
        break;
    case 'p':
        orthographicOn = !orthographicOn;
        reshape(windowWidth, windowHeight);
        break;
    case 'x':
        objectScale = static_cast<float>(static_cast<double>(objectScale) / zoomFactor);
        break;
    case 'z':
        objectScale = static_cast<float>(static_cast<double>(objectScale) * zoomFactor);
        break;
    default:
        break;
    }
    glutPostRedisplay();
}
