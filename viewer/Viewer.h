// The viewer: process-wide state and the GLUT callbacks that act on it.
// Everything runs on the one GLUT thread, one callback at a time, so the state
// is plain globals with no locking. The cube is drawn in two culled passes
// while transparency is on: far faces first, near faces blended over them.
#pragma once

#include "Vec3.h"

// Viewer state, with its initial values in Viewer.cpp.
extern int windowWidth;          // pixels; initial size, then the latest accepted reshape
extern int windowHeight;         // pixels
extern const char* windowTitle;  // of the one window
extern int transparencyOn;       // blending on, two culled passes
extern int orthographicOn;       // orthographic instead of perspective projection
extern int clockwiseFront;       // front faces are the clockwise ones
extern int spinOn;               // idle spin switched on
extern float objectScale;        // uniform scale of the cube
extern float zoomFactor;         // one zoom key multiplies or divides objectScale by it
extern float orthoHalfExtent;    // half the width, height and depth of the orthographic volume
extern Vec3 eye;                 // perspective camera position
extern Vec3 target;              // point the perspective camera looks at
extern float cameraHeading;      // radians; target is placed one unit ahead along it
extern Vec3 rotation;            // degrees about x, y and z
extern unsigned int faceTextures[6]; // front, back, left, right, top, bottom
extern int lastMouseX;           // pixels, at the latest left press or drag step
extern int lastMouseY;           // pixels
extern int dragState;            // 0 (GLUT_DOWN) while the left button is held, -1 after release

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
