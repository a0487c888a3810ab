// libFuzzer target for TgaTexture::load. Each input is written to a file in
// memory-backed storage and loaded twice into one object: the second load
// meets the buffer the first one left, or the fields a refusal left. After
// each load what a caller relies on is checked; the sanitizers' allocator
// says how long the pixel buffer really is.
#include "TgaTexture.h"

#include <sanitizer/allocator_interface.h>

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

// What a caller relies on after one load, given what the object held before
// it: on success, sizes and a format the loader promises and a buffer of
// exactly width x height x bytes per pixel; on failure, one of the documented
// codes and no pixels but those it held before (none after a short file).
void checkLoad(const TgaTexture& texture, int result, const unsigned char* before) {
    if (result == 1) {
        const bool formatMatches = (texture.bitsPerPixel == 32 && texture.format == GL_RGBA) ||
                                   (texture.bitsPerPixel == 24 && texture.format == GL_RGB) ||
                                   (texture.bitsPerPixel == 8 && texture.format == GL_ALPHA);
        if (!formatMatches || texture.width < 0 || texture.width > 65535 || texture.height < 0 ||
            texture.height > 65535 ||
            texture.pixelCount != static_cast<std::uint32_t>(texture.width) * static_cast<std::uint32_t>(texture.height))
            std::abort();
        // The allocator counts an empty block as one byte.
        const std::size_t bytes = static_cast<std::size_t>(texture.pixelCount) * (texture.bitsPerPixel / 8);
        if (texture.pixels == nullptr || !__sanitizer_get_ownership(texture.pixels) ||
            __sanitizer_get_allocated_size(texture.pixels) != (bytes == 0 ? 1 : bytes))
            std::abort();
        return;
    }
    if (result != 0)
        std::abort();
    switch (texture.status) {
    case TGA_ERROR_OPEN:
    case TGA_ERROR_TYPE:
    case TGA_ERROR_DEPTH:
        if (texture.pixels != before)
            std::abort();
        break;
    case TGA_ERROR_PIXELS:
        if (texture.pixels != nullptr)
            std::abort();
        break;
    default:
        std::abort();
    }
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
    int first = 0;
    int firstStatus = 0;
    for (int round = 0; round < 2; ++round) {
        const unsigned char* before = texture.pixels;
        const int result = texture.load(path.c_str());
        checkLoad(texture, result, before);
        // The same file reads the same way again, whatever the first read left.
        if (round == 0) {
            first = result;
            firstStatus = texture.status;
        } else if (result != first || (result == 0 && texture.status != firstStatus)) {
            std::abort();
        }
    }
    return 0;
}
