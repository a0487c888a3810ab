// In-place conversion of TGA pixel order (blue, green, red[, alpha]) to
// OpenGL's (red, green, blue[, alpha]): the first and third byte of every pixel
// trade places. Plain loops; the loader calls nothing else to reorder bytes.
#pragma once

#include <cstddef>

void swapRedBlue32(unsigned char* pixels, std::size_t count);
void swapRedBlue24(unsigned char* pixels, std::size_t count);
