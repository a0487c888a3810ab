// The fixed 18-byte header that opens every TGA file, in one place for the
// loader that reads it and for the tools and test fixtures that write it.
// Multi-byte fields are little-endian; the colour-map fields and the image
// origin (bytes 3 to 11) are not used by this project and written as zero.
#pragma once

#include <cstddef>

constexpr std::size_t kTgaHeaderBytes = 18;
// Descriptor bit 5: the first stored row is the top one.
constexpr int kTgaTopRowFirst = 0x20;

struct TgaHeader {
    int idLength = 0;      // byte 0: image ID bytes between the header and the pixels
    int colourMapType = 0; // byte 1: 0 for no colour map
    int imageType = 2;     // byte 2: 2 true-colour, 3 grey-scale, both uncompressed
    int width = 1;         // bytes 12-13
    int height = 1;        // bytes 14-15
    int depth = 32;        // byte 16: bits per pixel
    int descriptor = 0;    // byte 17: alpha bits and origin
};

inline TgaHeader decodeTgaHeader(const unsigned char* in) {
    TgaHeader h;
    h.idLength = in[0];
    h.colourMapType = in[1];
    h.imageType = in[2];
    h.width = in[12] | (in[13] << 8);
    h.height = in[14] | (in[15] << 8);
    h.depth = in[16];
    h.descriptor = in[17];
    return h;
}

// Fields beyond a byte's or a 16-bit field's range are cut to it.
inline void encodeTgaHeader(const TgaHeader& h, unsigned char* out) {
    for (std::size_t i = 0; i < kTgaHeaderBytes; ++i)
        out[i] = 0;
    out[0] = static_cast<unsigned char>(h.idLength);
    out[1] = static_cast<unsigned char>(h.colourMapType);
    out[2] = static_cast<unsigned char>(h.imageType);
    out[12] = static_cast<unsigned char>(h.width & 0xFF);
    out[13] = static_cast<unsigned char>((h.width >> 8) & 0xFF);
    out[14] = static_cast<unsigned char>(h.height & 0xFF);
    out[15] = static_cast<unsigned char>((h.height >> 8) & 0xFF);
    out[16] = static_cast<unsigned char>(h.depth);
    out[17] = static_cast<unsigned char>(h.descriptor);
}
