#include "TgaTexture.h"

#include "PixelOrder.h"

#include <sys/stat.h>

#include <limits>
#include <new>

namespace {

constexpr std::size_t kHeaderBytes = 18;
constexpr int kMaxSide = 512;

// Byte length of `count` pixels of `bytesPerPixel` bytes; 64-bit, so the
// largest header (65535 x 65535 x 4, about 2^34) cannot wrap.
std::uint64_t blockBytes(std::uint32_t count, unsigned bytesPerPixel) {
    return static_cast<std::uint64_t>(count) * bytesPerPixel;
}

// The largest pixel block a texture can be made from: 512 x 512 at 4 bytes.
constexpr std::uint64_t kLargestUsableBlock = 512u * 512u * 4u;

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

// Reads a whole pixel block in one fread into a new buffer; null if the file
// holds too few bytes or the memory cannot be had. Only a block larger than
// any usable texture is measured against the file first: asking the file's
// length is a system call that costs a tenth of a small load, and a short
// file can waste at most 1 MiB, for a moment, without it.
unsigned char* readBlock(std::FILE* file, std::uint32_t count, unsigned bytesPerPixel) {
    const std::uint64_t n = blockBytes(count, bytesPerPixel);
    if (n > kLargestUsableBlock && n > bytesLeft(file))
        return nullptr;
    if (n > std::numeric_limits<std::size_t>::max())
        return nullptr;
    const std::size_t length = static_cast<std::size_t>(n);
    unsigned char* buffer = new (std::nothrow) unsigned char[length];
    if (buffer == nullptr)
        return nullptr;
    if (std::fread(buffer, 1, length, file) != length) {
        delete[] buffer;
        return nullptr;
    }
    return buffer;
}

// Bytes per pixel that an upload in `format` reads. A format the loader does
// not know counts as four, the most any unsigned-byte format reads.
unsigned componentsOf(GLenum format) {
    switch (format) {
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_RED:
    case GL_GREEN:
    case GL_BLUE:
        return 1;
    case GL_LUMINANCE_ALPHA:
        return 2;
    case GL_RGB:
        return 3;
    default:
        return 4;
    }
}

} // namespace

TgaTexture::TgaTexture() : format(0), pixels(nullptr), pixelBytes(0) { clear(); }

TgaTexture::TgaTexture(const char* fileName) : TgaTexture() { load(fileName); }

TgaTexture::TgaTexture(const char* fileName, unsigned int name, int keepPixels, GLenum forcedFormat)
    : TgaTexture() {
    loadAndCreate(fileName, name, keepPixels, forcedFormat);
}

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
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr)
        return fail(TGA_ERROR_OPEN, nullptr);

    // The whole fixed header in one read; a file that ends inside it has no
    // pixel data either, and none of its bytes is taken as a header field.
    unsigned char header[kHeaderBytes];
    if (std::fread(header, 1, kHeaderBytes, file) != kHeaderBytes) {
        freePixels();
        return fail(TGA_ERROR_PIXELS, file);
    }
    const unsigned idLength = header[0];      // image ID bytes after the header
    const unsigned colourMapType = header[1]; // must be 0
    const unsigned imageType = header[2];     // 2 true-colour, 3 grey-scale
    // header[3..11]: colour-map fields and image origin, not used
    // header[17]: image descriptor, not used

    // Reading past the image ID costs less than a seek, which drops the
    // stream's buffer. An ID cut short by the end of the file leaves a pixel
    // block of any size short, so it fails there.
    unsigned char imageId[255];
    if (idLength != 0)
        (void)std::fread(imageId, 1, idLength, file);

    if (colourMapType != 0 || (imageType != 2 && imageType != 3))
        return fail(TGA_ERROR_TYPE, file);

    width = header[12] | (header[13] << 8);  // width, little-endian
    height = header[14] | (header[15] << 8); // height, little-endian
    bitsPerPixel = header[16];               // pixel depth
    pixelCount = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height);
    if (bitsPerPixel != 32 && bitsPerPixel != 24 && bitsPerPixel != 8)
        return fail(TGA_ERROR_DEPTH, file);

    // Free the old buffer first, so two images are never held at once.
    freePixels();
    pixels = readPixels(file, pixelCount);
    if (pixels == nullptr)
        return fail(TGA_ERROR_PIXELS, file);
    pixelBytes = static_cast<std::size_t>(blockBytes(pixelCount, bitsPerPixel / 8));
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
    unsigned char* buffer = readBlock(file, count, bytesPerPixel);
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

unsigned int TgaTexture::genTextureName() const {
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}

void TgaTexture::setTextureName(unsigned int name) { textureName = name; }

// 512 is the largest side the viewer takes; the smallest GL implementations of
// its day could hold no more, and a side that is not a power of two was not
// allowed at all before OpenGL 2.0.
int TgaTexture::isPowerOfTwo(int n) {
    return n >= 1 && n <= kMaxSide && (n & (n - 1)) == 0 ? 1 : 0;
}

int TgaTexture::createTexture() {
    if (pixels == nullptr)
        return TGA_ERROR_PIXELS;
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height))
        return TGA_ERROR_NOT_POWER_OF_TWO;
    // The upload reads width x height x components bytes; a forced format or a
    // buffer left from an earlier image must not make it read past the buffer.
    const std::uint64_t need = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) *
                               componentsOf(format);
    if (need > pixelBytes)
        return TGA_ERROR_PIXELS;

    glBindTexture(GL_TEXTURE_2D, textureName);
    // Rows are packed without padding in the file, whatever width and depth.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // One level only: a mipmapping min filter would leave the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // The environment belongs to the texture unit, not to this texture: it
    // governs every face drawn afterwards, so that an RGBA image brings its
    // alpha and an ALPHA image only its alpha to the fragment.
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(GL_REPLACE));
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE,
                 pixels);
    return 1;
}

int TgaTexture::loadAndCreate(const char* fileName, unsigned int name, int keepPixels, GLenum forcedFormat) {
    const int loaded = load(fileName);
    if (loaded != 1)
        return loaded;
    setTextureName(name);
    if (forcedFormat != 0)
        format = forcedFormat;
    if (keepPixels != 0)
        return loaded;
    const int created = createTexture();
    if (created != 1)
        return created;
    freePixels();
    return 1;
}

void TgaTexture::release() {
    freePixels();
    clear();
}
