// Builds small TGA files in memory for the tests, and writes them to a
// per-process scratch folder. Offsets follow the fixed 18-byte TGA header:
// 0 ID length, 1 colour-map type, 2 image type, 12-15 width and height
// (little-endian), 16 depth, 17 descriptor, then the image ID and the pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

struct TgaHeader {
    int imageType = 2;
    int width = 1;
    int height = 1;
    int depth = 32;
    int idLength = 0;
    int colourMapType = 0;
    int descriptor = 0;
};

TgaHeader tgaHeader(int imageType, int width, int height, int depth, int idLength = 0, int colourMapType = 0,
                    int descriptor = 0);

// Header, `idLength` ID bytes (0xEE), then `pixels` as given.
Bytes tgaFile(const TgaHeader& header, const Bytes& pixels = {});

// A width x height image whose pixel bytes count 0, 1, 2, ... (mod 256).
Bytes tgaCounting(int width, int height, int depth);

// Writes `bytes` to a fresh file in the scratch folder and returns its path.
std::string writeScratch(const std::string& name, const Bytes& bytes);
std::string scratchDir();

// A width x height image of one colour: at 32 bits blue, green, red, alpha as
// stored in the file; at 24 bits without alpha; at 8 bits `alpha` alone.
Bytes tgaSolid(int width, int height, int depth, unsigned char red, unsigned char green, unsigned char blue,
               unsigned char alpha);

// A fresh, empty sub-folder of the scratch folder.
std::string scratchSubdir(const std::string& name);
