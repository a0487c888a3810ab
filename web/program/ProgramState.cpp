// What the page reads of the program's own state, so that a fact such as
// the zoom factor is not written a second time in its scripts, and the
// page's buttons show the modes the program is in rather than keep their own.
#include "Viewer.h"

#include <emscripten/emscripten.h>

extern "C" {

// One 'z' multiplies the cube's size by this, one 'x' divides it.
EMSCRIPTEN_KEEPALIVE float orvalis_zoom_factor() { return zoomFactor; }

// The modes the keys switch: 't', 'p', 'f' and the space bar.
EMSCRIPTEN_KEEPALIVE int orvalis_transparency_on() { return transparencyOn != 0; }
EMSCRIPTEN_KEEPALIVE int orvalis_orthographic_on() { return orthographicOn != 0; }
EMSCRIPTEN_KEEPALIVE int orvalis_clockwise_front() { return clockwiseFront != 0; }
EMSCRIPTEN_KEEPALIVE int orvalis_spin_on() { return spinOn != 0; }

// What a link says of the view: 0 to 2 the turn, in degrees about x, y and
// z; 3 the cube's size and 4 its size as the program starts; 0 for another.
EMSCRIPTEN_KEEPALIVE float orvalis_view(int what) {
    return what >= 0 && what < 3 ? rotation[what] : what == 3 ? objectScale : what == 4 ? ViewerState{}.objectScale : 0.0f;
}

// How many face images there are, and the texture name of face image
// `number` (1 to that count, face1.tga ...), 0 for another number.
EMSCRIPTEN_KEEPALIVE int orvalis_face_count() { return kFaceCount; }
EMSCRIPTEN_KEEPALIVE unsigned int orvalis_face_texture(int number) {
    return number >= 1 && number <= kFaceCount ? faceTextures[number - 1] : 0;
}

}
