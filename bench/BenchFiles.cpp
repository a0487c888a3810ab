#include "BenchFiles.h"

#include "support/TgaBytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace {

const std::string& folder() {
    static const std::string dir = [] {
        std::string templ = "/tmp/orvalis-bench-XXXXXX";
        if (mkdtemp(templ.data()) == nullptr)
            throw std::runtime_error("cannot make a scratch folder");
        return templ;
    }();
    return dir;
}

void writeTga(const std::string& path, int side, int depth) {
    Bytes pixels(static_cast<std::size_t>(side) * side * (depth / 8));
    std::srand(42);
    for (unsigned char& b : pixels)
        b = static_cast<unsigned char>(std::rand());
    const Bytes file = tgaFile(tgaHeader(depth == 8 ? 3 : 2, side, side, depth, 0, 0, depth == 32 ? 8 : 0), pixels);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(file.data(), 1, file.size(), f) != file.size())
        throw std::runtime_error("cannot write " + path);
    std::fclose(f);
    // Read it back once: every timed read then comes from the page cache.
    f = std::fopen(path.c_str(), "rb");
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
    const std::string path = folder() + "/image" + std::to_string(depth) + ".tga";
    writeTga(path, 512, depth);
    return made[depth] = path;
}

std::string benchFaceFolder(int side) {
    const std::string dir = folder() + "/faces" + std::to_string(side);
    mkdir(dir.c_str(), 0755);
    for (int i = 1; i <= 6; ++i)
        writeTga(dir + "/face" + std::to_string(i) + ".tga", side, 32);
    return dir;
}
