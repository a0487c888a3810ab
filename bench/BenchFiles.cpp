/*
 * Makes the benchmarks' TGA images from seeded noise through one shared writer, remembering single
 * images by depth but writing a face folder anew on each call.
 */
#include "BenchFiles.h"

#include "TestFaces.h"
#include "TgaBytes.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace {

void writeTga(const std::string& name, int side, int depth) {
    Bytes pixels(static_cast<std::size_t>(side) * side * (depth / 8));
    // Reseeding per file makes equal sizes and depths give equal bytes, so a folder's six faces
    // hold the same pixels.
    std::srand(42);
    for (unsigned char& b : pixels)
        b = static_cast<unsigned char>(std::rand());
    // Grey-scale is type 3; 24 and 32 bits use type 2, and only 32 declares alpha bits.
    const Bytes file = tgaFile(tgaHeader(depth == 8 ? 3 : 2, side, side, depth, 0, 0, depth == 32 ? 8 : 0), pixels);
    const std::string path = writeScratch(name, file);
    // Read it back once: every timed read then comes from the page cache.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    Bytes sink(file.size());
    if (f == nullptr || std::fread(sink.data(), 1, sink.size(), f) != sink.size())
        throw std::runtime_error("cannot read " + path);
    std::fclose(f);
}

} // namespace

std::string benchFile(int depth) {
    static std::map<int, std::string> made;
    auto it = made.find(depth);
    if (it != made.end())
        return it->second;
    const std::string name = "image" + std::to_string(depth) + ".tga";
    writeTga(name, 512, depth);
    // Reached only if writeTga did not throw, so a failed file is never remembered.
    return made[depth] = scratchDir() + "/" + name;
}

std::string benchFaceFolder(int side) {
    const std::string name = "faces" + std::to_string(side);
    const std::string dir = scratchSubdir(name);
    for (int i = 1; i <= 6; ++i)
        writeTga(name + "/" + faceFileName(i), side, 32);
    return dir;
}
