// What the page reads of the program's own state, so that a fact such as
// the zoom factor is not written a second time in its scripts.
#include "Viewer.h"

#include <emscripten/emscripten.h>

extern "C" {

// One 'z' multiplies the cube's size by this, one 'x' divides it.
EMSCRIPTEN_KEEPALIVE float orvalis_zoom_factor() { return zoomFactor; }

}
