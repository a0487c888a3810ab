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
    int idLength = 0;      // image ID bytes between the header and the pixels
    int colourMapType = 0; // 0 for no colour map
    int imageType = 2;     // kTgaTrueColour or kTgaGreyScale, both uncompressed
    int width = 1;
    int height = 1;
    int depth = 32;        // bits per pixel
    int descriptor = 0;    // alpha bits and origin
};

// The image types the loader reads.
constexpr int kTgaTrueColour = 2;
constexpr int kTgaGreyScale = 3;

// Where each field stands in the header, and how many bytes it takes.
struct TgaField {
    const char* name;
    int TgaHeader::*value;
    std::size_t at;
    std::size_t bytes;
};
constexpr TgaField kTgaFields[] = {
    {"idLength", &TgaHeader::idLength, 0, 1},
    {"colourMapType", &TgaHeader::colourMapType, 1, 1},
    {"imageType", &TgaHeader::imageType, 2, 1},
    {"width", &TgaHeader::width, 12, 2},
    {"height", &TgaHeader::height, 14, 2},
    {"depth", &TgaHeader::depth, 16, 1},
    {"descriptor", &TgaHeader::descriptor, 17, 1},
};

inline TgaHeader decodeTgaHeader(const unsigned char* in) {
    TgaHeader h;
    for (const TgaField& field : kTgaFields) {
        int value = 0;
        for (std::size_t b = 0; b < field.bytes; ++b)
            value |= in[field.at + b] << (8 * b);
        h.*field.value = value;
    }
    return h;
}

// Fields beyond a byte's or a 16-bit field's range are cut to it.
inline void encodeTgaHeader(const TgaHeader& h, unsigned char* out) {
    for (std::size_t i = 0; i < kTgaHeaderBytes; ++i)
        out[i] = 0;
    for (const TgaField& field : kTgaFields)
        for (std::size_t b = 0; b < field.bytes; ++b)
            out[field.at + b] = static_cast<unsigned char>((h.*field.value >> (8 * b)) & 0xFF);
}
