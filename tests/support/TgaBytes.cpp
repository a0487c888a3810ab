/*
 * Builds TGA files byte by byte and puts them on disk. tgaCounting and tgaSolid make pixels and
 * pass them to tgaFile, which lays out the header in front. Files land in one folder per process,
 * which scratchDir creates on first use.
 */
#include "TgaBytes.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>

TgaHeader tgaHeader(int imageType, int width, int height, int depth, int idLength, int colourMapType,
                    int descriptor) {
    TgaHeader h;
    h.imageType = imageType;
    h.width = width;
    h.height = height;
    h.depth = depth;
    h.idLength = idLength;
    h.colourMapType = colourMapType;
    h.descriptor = descriptor;
    return h;
}

// The pixels are not checked against the header, so a caller can build a file whose size and
// header disagree.
Bytes tgaFile(const TgaHeader& h, const Bytes& pixels) {
    Bytes out(18, 0);
    out[0] = static_cast<unsigned char>(h.idLength);
    out[1] = static_cast<unsigned char>(h.colourMapType);
    out[2] = static_cast<unsigned char>(h.imageType);
    // Low byte first: a width of 300 (0x012C) is stored as 44, then 1.
    out[12] = static_cast<unsigned char>(h.width & 0xFF);
    out[13] = static_cast<unsigned char>(h.width >> 8);
    out[14] = static_cast<unsigned char>(h.height & 0xFF);
    out[15] = static_cast<unsigned char>(h.height >> 8);
    out[16] = static_cast<unsigned char>(h.depth);
    out[17] = static_cast<unsigned char>(h.descriptor);
    out.insert(out.end(), static_cast<std::size_t>(h.idLength), 0xEE);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

Bytes tgaCounting(int width, int height, int depth) {
    Bytes pixels(static_cast<std::size_t>(width) * height * (depth / 8));
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i);
    // Type 3 is uncompressed greyscale, type 2 uncompressed true colour.
    return tgaFile(tgaHeader(depth == 8 ? 3 : 2, width, height, depth), pixels);
}

std::string scratchDir() {
    // A static local: the folder is made once and later calls return the same path.
    static const std::string dir = [] {
        std::string templ = "/tmp/orvalis-test-XXXXXX";
        // mkdtemp replaces the X's in place, so templ then holds the real path.
        if (mkdtemp(templ.data()) == nullptr)
            throw std::runtime_error("cannot make a scratch folder");
        // Readable by an unprivileged child, which some tests switch to.
        chmod(templ.c_str(), 0755);
        return templ;
    }();
    return dir;
}

std::string writeScratch(const std::string& name, const Bytes& bytes) {
    const std::string path = scratchDir() + "/" + name;
    // fopen creates no folders: a name such as "a/face1.tga" needs scratchSubdir("a") first.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        throw std::runtime_error("cannot write " + path);
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

Bytes tgaSolid(int width, int height, int depth, unsigned char red, unsigned char green, unsigned char blue,
               unsigned char alpha) {
    Bytes pixel;
    if (depth == 8)
        pixel = {alpha};
    else if (depth == 24)
        pixel = {blue, green, red};
    else
        pixel = {blue, green, red, alpha};
    Bytes pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), pixel.begin(), pixel.end());
    return tgaFile(tgaHeader(depth == 8 ? 3 : 2, width, height, depth), pixels);
}

std::string scratchSubdir(const std::string& name) {
    const std::string path = scratchDir() + "/" + name;
    // mkdir fails on an existing folder, so a repeated name throws instead of returning old files.
    if (mkdir(path.c_str(), 0755) != 0)
        throw std::runtime_error("cannot make " + path);
    return path;
}
