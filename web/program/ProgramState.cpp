// What the page reads of the program's own state, so that a fact such as
// the zoom factor is not written a second time in its scripts, and the
// page's buttons show the modes the program is in rather than keep their own.
#include "Viewer.h"

#include <emscripten/emscripten.h>

#include <cmath>

extern "C" {

// One 'z' multiplies the cube's size by this, one 'x' divides it.
EMSCRIPTEN_KEEPALIVE float orvalis_zoom_factor() { return zoomFactor; }

// The modes the keys switch: 't', 'p', 'f' and the space bar.
EMSCRIPTEN_KEEPALIVE int orvalis_transparency_on() { return transparencyOn != 0; }
EMSCRIPTEN_KEEPALIVE int orvalis_orthographic_on() { return orthographicOn != 0; }
EMSCRIPTEN_KEEPALIVE int orvalis_clockwise_front() { return clockwiseFront != 0; }
EMSCRIPTEN_KEEPALIVE int orvalis_spin_on() { return spinOn != 0; }

// The turn, in degrees about x, y and z (0 for another axis), and the size
// as the number of 'z' presses from the starting size ('x' presses below 0).
EMSCRIPTEN_KEEPALIVE float orvalis_turn(int axis) { return axis >= 0 && axis < 3 ? rotation[axis] : 0.0f; }
EMSCRIPTEN_KEEPALIVE int orvalis_zoom_steps() {
    return static_cast<int>(std::lround(std::log(static_cast<double>(objectScale) / ViewerState{}.objectScale) /
                                        std::log(static_cast<double>(zoomFactor))));
}

// How many face images there are, and the texture name of face image
// `number` (1 to that count, face1.tga ...), 0 for another number.
EMSCRIPTEN_KEEPALIVE int orvalis_face_count() { return kFaceCount; }
EMSCRIPTEN_KEEPALIVE unsigned int orvalis_face_texture(int number) {
    return number >= 1 && number <= kFaceCount ? faceTextures[number - 1] : 0;
}

}
