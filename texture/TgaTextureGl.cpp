// The upload half of TgaTexture: texture names and the texture made from the
// pixels that load read. The only part of the loader that calls OpenGL.
#include "TgaTexture.h"

#include <cstdint>

namespace {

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

TgaTexture::TgaTexture(const char* fileName, unsigned int name, int keepPixels, GLenum forcedFormat)
    : TgaTexture() {
    loadAndCreate(fileName, name, keepPixels, forcedFormat);
}

unsigned int TgaTexture::genTextureName() const {
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}

int TgaTexture::isPowerOfTwo(int n) {
    return n >= 1 && n <= TGA_MAX_SIDE && (n & (n - 1)) == 0 ? 1 : 0;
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

