// In-place conversion of TGA pixel order (blue, green, red[, alpha]) to
// OpenGL's (red, green, blue[, alpha]): the first and third byte of every pixel
// trade places. The loader's pass over a freshly read image, so it has to run
// at memory speed: AVX2 vector code where the processor has it (chosen once,
// at run time), plain loops everywhere else. Both give the same bytes.
#pragma once

#include <cstddef>

void swapRedBlue32(unsigned char* pixels, std::size_t count);
void swapRedBlue24(unsigned char* pixels, std::size_t count);

// The plain loops alone, the fallback, so that tests cover them on processors
// that take the vector code.
void swapRedBlue32Plain(unsigned char* pixels, std::size_t count);
void swapRedBlue24Plain(unsigned char* pixels, std::size_t count);
