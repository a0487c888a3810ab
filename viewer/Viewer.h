// The viewer: process-wide state and the GLUT callbacks that act on it.
// Everything runs on the one GLUT thread, one callback at a time, so the state
// is plain globals with no locking. The cube is drawn in two culled passes
// while transparency is on: far faces first, near faces blended over them.
#pragma once

#include "Vec3.h"
#include "ViewerText.h"

// Viewer state: every variable with its initial value, in one place, so that
// `viewerState = {}` puts all of it back as the program starts.
struct ViewerState {
    int windowWidth = kWindowSide;        // pixels; initial size, then the latest accepted reshape
    int windowHeight = kWindowSide;       // pixels
    const char* windowTitle = kWindowTitle; // of the one window
    int transparencyOn = 1;               // blending on, two culled passes
    int orthographicOn = 0;               // orthographic instead of perspective projection
    int clockwiseFront = 0;               // front faces are the clockwise ones
    int spinOn = 0;                       // idle spin switched on
    float objectScale = 0.75f;            // uniform scale of the cube
    float zoomFactor = 1.0125f;           // one zoom key multiplies or divides objectScale by it
    float orthoHalfExtent = 3.0f;         // half the width, height and depth of the orthographic volume
    Vec3 eye{0.0f, 0.0f, -5.0f};          // perspective camera position
    Vec3 target{0.0f, 0.0f, 0.0f};        // point the perspective camera looks at
    float cameraHeading = 0.0f;           // radians; target is placed one unit ahead along it
    Vec3 rotation{0.0f, 0.0f, 0.0f};      // degrees about x, y and z
    unsigned int faceTextures[kFaceCount] = {}; // front, back, left, right, top, bottom
    int lastMouseX = 0;                   // pixels, at the latest left press or drag step
    int lastMouseY = 0;                   // pixels
    int dragState = 0;                    // 0 (GLUT_DOWN) while the left button is held, -1 after release
};
extern ViewerState viewerState;

// The callbacks use the variables by their own names.
inline int& windowWidth = viewerState.windowWidth;
inline int& windowHeight = viewerState.windowHeight;
inline const char*& windowTitle = viewerState.windowTitle;
inline int& transparencyOn = viewerState.transparencyOn;
inline int& orthographicOn = viewerState.orthographicOn;
inline int& clockwiseFront = viewerState.clockwiseFront;
inline int& spinOn = viewerState.spinOn;
inline float& objectScale = viewerState.objectScale;
inline float& zoomFactor = viewerState.zoomFactor;
inline float& orthoHalfExtent = viewerState.orthoHalfExtent;
inline Vec3& eye = viewerState.eye;
inline Vec3& target = viewerState.target;
inline float& cameraHeading = viewerState.cameraHeading;
inline Vec3& rotation = viewerState.rotation;
inline unsigned int (&faceTextures)[kFaceCount] = viewerState.faceTextures;
inline int& lastMouseX = viewerState.lastMouseX;
inline int& lastMouseY = viewerState.lastMouseY;
inline int& dragState = viewerState.dragState;

// Start-up.
void init();                     // main, once: fixed GL state, face textures, help text
void loadFaceTextures();         // init: face1.tga ... face6.tga into faceTextures

// Callbacks and what they call.
void display();                  // glutDisplayFunc: drawFrame, then the buffer swap
void drawFrame();                // display: the whole frame into the back buffer
void drawScaledCube(float size); // display: scale, then one pass or two culled passes
void drawCube();                 // drawScaledCube: the six textured faces
void reshape(int w, int h);      // glutReshapeFunc; keyboard "p" with the stored size
void updateCameraTarget();       // reshape, perspective branch
void keyboard(unsigned char key, int x, int y); // glutKeyboardFunc
void mouse(int button, int state, int x, int y); // glutMouseFunc
void motion(int x, int y);       // glutMotionFunc
void idle();                     // glutIdleFunc while spinOn, paused during a left drag

// Brings an angle into the open range -360 to 360 as truncating integer
// arithmetic does; defined for every float (non-finite angles give 0).
float wrapAngle(float degrees);
