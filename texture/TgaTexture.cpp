#include "TgaTexture.h"

#include "PixelOrder.h"
#include "TgaFormat.h"

#include <sys/stat.h>

#include <cerrno>
#include <limits>
#include <new>

namespace {

// Byte length of `count` pixels of `bytesPerPixel` bytes; 64-bit, so the
// largest header (65535 x 65535 x 4, about 2^34) cannot wrap.
std::uint64_t blockBytes(std::uint32_t count, unsigned bytesPerPixel) {
    return static_cast<std::uint64_t>(count) * bytesPerPixel;
}

// The largest pixel block a texture can be made from: the largest side
// squared, at 4 bytes.
constexpr std::uint64_t kLargestUsableBlock = std::uint64_t{TGA_MAX_SIDE} * TGA_MAX_SIDE * 4u;

// Bytes the stream can still deliver, so a header cannot make the loader ask
// for more memory than the file holds. Only a regular file has a known
// length; for anything else (a pipe, a device) the answer is "unbounded", and
// the allocation and the read decide.
std::uint64_t bytesLeft(std::FILE* file) {
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))
        return std::numeric_limits<std::uint64_t>::max();
    const long position = std::ftell(file);
    if (position < 0 || info.st_size <= position)
        return 0;
    return static_cast<std::uint64_t>(info.st_size - position);
}

// The file's length, or -1 where it has none (a pipe, a device).
long long fileLength(std::FILE* file) {
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return static_cast<long long>(info.st_size);
}

// Reads a whole pixel block in one fread into a new buffer; null if the file
// holds too few bytes or the memory cannot be had (then *noMemory is set).
// Only a block larger than any usable texture is measured against the file
// first: asking the file's length is a system call that costs a tenth of a
// small load, and a short file can waste at most 1 MiB, for a moment, without
// it.
unsigned char* readBlock(std::FILE* file, std::uint32_t count, unsigned bytesPerPixel, bool* noMemory) {
    const std::uint64_t n = blockBytes(count, bytesPerPixel);
    if (n > kLargestUsableBlock && n > bytesLeft(file))
        return nullptr;
    *noMemory = true;
    if (n > std::numeric_limits<std::size_t>::max())
        return nullptr;
    const std::size_t length = static_cast<std::size_t>(n);
    unsigned char* buffer = new (std::nothrow) unsigned char[length];
    if (buffer == nullptr)
        return nullptr;
    *noMemory = false;
    if (std::fread(buffer, 1, length, file) != length) {
        delete[] buffer;
        return nullptr;
    }
    return buffer;
}

} // namespace

TgaTexture::TgaTexture() : format(0), pixels(nullptr), pixelBytes(0) { clear(); }

TgaTexture::TgaTexture(const char* fileName) : TgaTexture() { load(fileName); }

TgaTexture::~TgaTexture() { freePixels(); }

void TgaTexture::clear() {
    status = 0;
    bitsPerPixel = 0;
    width = 0;
    height = 0;
    textureName = 0;
    pixelCount = 0;
}

void TgaTexture::freePixels() {
    delete[] pixels;
    pixels = nullptr;
    pixelBytes = 0;
}

int TgaTexture::fail(int code, std::FILE* file) {
    status = code;
    if (file != nullptr)
        std::fclose(file);
    return 0;
}

int TgaTexture::load(const char* fileName) {
    lastReading = TgaReading{};
    errno = 0;
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) {
        lastReading.openError = errno;
        return fail(TGA_ERROR_OPEN, nullptr);
    }

    // The whole fixed header in one read; a file that ends inside it has no
    // pixel data either, and none of its bytes is taken as a header field.
    unsigned char* const bytes = lastReading.header;
    errno = 0;
    lastReading.headerBytes = std::fread(bytes, 1, kTgaHeaderBytes, file);
    if (lastReading.headerBytes != kTgaHeaderBytes) {
        lastReading.readError = std::ferror(file) ? errno : 0;
        lastReading.fileBytes = fileLength(file);
        freePixels();
        return fail(TGA_ERROR_PIXELS, file);
    }
    // The descriptor is not used: rows stay in file order.
    const TgaHeader header = decodeTgaHeader(bytes);

    // Reading past the image ID costs less than a seek, which drops the
    // stream's buffer. An ID cut short by the end of the file leaves a pixel
    // block of any size short, so it fails there.
    unsigned char imageId[255];
    if (header.idLength != 0)
        (void)std::fread(imageId, 1, static_cast<std::size_t>(header.idLength), file);

    if (header.colourMapType != 0 || (header.imageType != kTgaTrueColour && header.imageType != kTgaGreyScale))
        return fail(TGA_ERROR_TYPE, file);

    width = header.width;
    height = header.height;
    bitsPerPixel = header.depth;
    pixelCount = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height);
    if (bitsPerPixel != 32 && bitsPerPixel != 24 && bitsPerPixel != 8)
        return fail(TGA_ERROR_DEPTH, file);

    // Free the old buffer first, so two images are never held at once.
    freePixels();
    lastReading.blockBytes = blockBytes(pixelCount, static_cast<unsigned>(bitsPerPixel / 8));
    pixels = readPixels(file, pixelCount);
    if (pixels == nullptr) {
        lastReading.fileBytes = fileLength(file);
        return fail(TGA_ERROR_PIXELS, file);
    }
    pixelBytes = static_cast<std::size_t>(lastReading.blockBytes);
    std::fclose(file);
    return 1;
}

unsigned char* TgaTexture::readPixels(std::FILE* file, std::uint32_t count) {
    switch (bitsPerPixel) {
    case 32:
        return read32(file, count);
    case 24:
        return read24(file, count);
    case 8:
        return read8(file, count);
    default:
        return nullptr;
    }
}

// The three readers differ only in pixel size, reordering and format.
unsigned char* TgaTexture::readConverted(std::FILE* file, std::uint32_t count, unsigned bytesPerPixel,
                                         void (*reorder)(unsigned char*, std::size_t), GLenum readFormat) {
    unsigned char* buffer = readBlock(file, count, bytesPerPixel, &lastReading.noMemory);
    if (buffer == nullptr)
        return nullptr;
    if (reorder != nullptr)
        reorder(buffer, count);
    format = readFormat;
    return buffer;
}

unsigned char* TgaTexture::read32(std::FILE* file, std::uint32_t count) {
    return readConverted(file, count, 4, swapRedBlue32, GL_RGBA);
}

unsigned char* TgaTexture::read24(std::FILE* file, std::uint32_t count) {
    return readConverted(file, count, 3, swapRedBlue24, GL_RGB);
}

unsigned char* TgaTexture::read8(std::FILE* file, std::uint32_t count) {
    return readConverted(file, count, 1, nullptr, GL_ALPHA);
}

void TgaTexture::setTextureName(unsigned int name) { textureName = name; }

void TgaTexture::release() {
    freePixels();
    clear();
}
