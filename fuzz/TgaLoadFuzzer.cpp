// libFuzzer target for TgaTexture::load. Each input is written to a file in
// memory-backed storage and loaded twice into one object: the second load
// meets the buffer the first one left, or the fields a refusal left.
#include "TgaTexture.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string inputPath() {
    const char* shm = "/dev/shm";
    const std::string dir = access(shm, W_OK) == 0 ? shm : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    return dir + "/orvalis-fuzz-" + std::to_string(getpid()) + ".tga";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = inputPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    if (size != 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    if (std::fclose(file) != 0)
        std::abort();

    TgaTexture texture;
    for (int round = 0; round < 2; ++round) {
        const int result = texture.load(path.c_str());
        if (result != 0 && result != 1)
            std::abort();
        if (result == 1 && texture.pixels == nullptr)
            std::abort();
    }
    return 0;
}
