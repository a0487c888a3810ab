#include "BenchFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <vector>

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
    std::vector<unsigned char> file(18, 0);
    file[2] = depth == 8 ? 3 : 2;
    file[12] = static_cast<unsigned char>(side & 0xFF);
    file[13] = static_cast<unsigned char>(side >> 8);
    file[14] = file[12];
    file[15] = file[13];
    file[16] = static_cast<unsigned char>(depth);
    file[17] = depth == 32 ? 8 : 0;
    const std::size_t bytes = static_cast<std::size_t>(side) * side * (depth / 8);
    std::srand(42);
    for (std::size_t i = 0; i < bytes; ++i)
        file.push_back(static_cast<unsigned char>(std::rand()));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(file.data(), 1, file.size(), f) != file.size())
        throw std::runtime_error("cannot write " + path);
    std::fclose(f);
    // Read it back once: every timed read then comes from the page cache.
    f = std::fopen(path.c_str(), "rb");
    std::vector<unsigned char> sink(file.size());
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
