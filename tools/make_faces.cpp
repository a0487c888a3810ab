// make-faces DIR: writes the demo's six face images, face1.tga ... face6.tga,
// into DIR. Each is 256 x 256, 32-bit, stored bottom row first (so it stands
// upright on its face): an opaque frame in the face's own colour around a
// translucent interior, with the face's number drawn large and opaque.
// The output depends on nothing but this file, byte for byte.
#include "TgaFormat.h"
#include "ViewerText.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 256;
constexpr int kFrame = 16;          // pixels of opaque border
constexpr int kGlyphScale = 16;     // a glyph pixel is a square this wide
constexpr unsigned char kInteriorAlpha = 80;

struct Colour {
    unsigned char r, g, b;
};

const Colour kFaceColours[kFaceCount] = {
    {230, 40, 40}, {40, 200, 60}, {50, 90, 240}, {240, 200, 30}, {210, 60, 210}, {40, 210, 220},
};

// 5 x 7 digits 1 to 6, top row first.
const char* const kGlyphs[kFaceCount][7] = {
    {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},
    {"####.", "....#", "....#", ".###.", "....#", "....#", "####."},
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},
    {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."},
};

bool inGlyph(int face, int x, int yFromTop) {
    const int left = (kSide - 5 * kGlyphScale) / 2;
    const int top = (kSide - 7 * kGlyphScale) / 2;
    const int gx = (x - left) / kGlyphScale;
    const int gy = (yFromTop - top) / kGlyphScale;
    if (x < left || yFromTop < top || gx >= 5 || gy >= 7)
        return false;
    return kGlyphs[face][gy][gx] == '#';
}

bool writeFace(const std::string& path, int face) {
    TgaHeader header;              // uncompressed true-colour
    header.width = kSide;
    header.height = kSide;
    header.depth = 32;
    header.descriptor = 8;         // 8 alpha bits, origin at the lower left
    std::vector<unsigned char> file(kTgaHeaderBytes);
    encodeTgaHeader(header, file.data());
    const Colour c = kFaceColours[face];
    for (int y = 0; y < kSide; ++y) {          // bottom row first
        const int yFromTop = kSide - 1 - y;
        for (int x = 0; x < kSide; ++x) {
            const bool frame = x < kFrame || y < kFrame || x >= kSide - kFrame || y >= kSide - kFrame;
            Colour p = c;
            unsigned char alpha = 255;
            if (inGlyph(face, x, yFromTop)) {
                p = {255, 255, 255};
            } else if (!frame) {
                alpha = kInteriorAlpha;
            }
            file.insert(file.end(), {p.b, p.g, p.r, alpha});
        }
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-faces DIR\n");
        return 2;
    }
    for (int face = 0; face < kFaceCount; ++face) {
        char name[32];
        std::snprintf(name, sizeof name, kFaceFileFormat, face + 1);
        const std::string path = std::string(argv[1]) + "/" + name;
        if (!writeFace(path, face)) {
            std::fprintf(stderr, "make-faces: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
