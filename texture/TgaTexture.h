// TgaTexture: reads an uncompressed TGA image (true-colour type 2 or grey-scale
// type 3, 8, 24 or 32 bits per pixel) into a byte buffer in OpenGL's byte order
// and uploads it as a 2-D texture of at most TGA_MAX_SIDE on each side.
// The first row stored in the file becomes texture row t = 0, whatever the
// image descriptor says; the descriptor's origin and alpha bits are ignored.
// Results are ints, never exceptions: 1 is success. `load` returns 0 on failure
// with the reason in `status`; `createTexture` returns its failure code.
// The file is opened for reading only, and nothing is ever written to it.
// Reading (TgaTexture.cpp) makes no GL call; the upload is in TgaTextureGl.cpp.
#pragma once

#include "TgaFormat.h"

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The largest side of an image that becomes a texture. The smallest GL
// implementations of the viewer's day could hold no more, and a side that is
// not a power of two was not allowed at all before OpenGL 2.0.
constexpr int TGA_MAX_SIDE = 512;

// Status codes. 1 means success and is not among them.
enum {
    TGA_ERROR_OPEN = 1000,             // load: the file cannot be opened for reading; stored in status
    TGA_ERROR_TYPE = 1001,             // load: colour-mapped, or image type not 2 or 3; stored in status
    TGA_ERROR_NOT_POWER_OF_TWO = 1002, // createTexture: a side is not 1, 2, 4 ... 512; returned only
    TGA_ERROR_DEPTH = 1003,            // load: depth is not 8, 24 or 32 bits; stored in status
    TGA_ERROR_PIXELS = 1004,           // load: file shorter than its header or pixel block says, or no
                                       // memory for the block (stored, pixels then null);
                                       // createTexture: no pixels, or too few for the upload (returned only)
};

// What the latest load saw of its file, so that whoever tells a person why an
// image was refused, or that it will stand upside down, need not open the file
// again. Every load sets it afresh; it changes nothing the loader does.
struct TgaReading {
    int openError = 0;                          // errno when the file did not open, else 0
    int readError = 0;                          // errno when its header could not be read (a folder), else 0
    std::size_t headerBytes = 0;                // how many of the header's bytes the file held
    unsigned char header[kTgaHeaderBytes] = {}; // those bytes, the rest zero
    std::uint64_t blockBytes = 0;               // pixel bytes the header asks for, once type and depth passed
    long long fileBytes = -1;                   // the file's length, measured only when the pixels failed
    bool noMemory = false;                      // the block fitted the file but could not be allocated
};

class TgaTexture {
public:
    int status;               // code of the latest failed load, 0 if none since construction or release
    int bitsPerPixel;         // pixel depth from the header
    int width;                // pixels, 0 to 65535
    int height;               // pixels, 0 to 65535
    unsigned int textureName; // texture object the image is uploaded to
    std::uint32_t pixelCount; // width x height
    GLenum format;            // GL_RGBA, GL_RGB or GL_ALPHA, or a forced format
    unsigned char* pixels;    // owned; pixelCount x bitsPerPixel / 8 bytes as last read

    TgaTexture();
    explicit TgaTexture(const char* fileName);
    TgaTexture(const char* fileName, unsigned int name, int keepPixels, GLenum forcedFormat);
    ~TgaTexture();
    TgaTexture(const TgaTexture&) = delete;
    TgaTexture& operator=(const TgaTexture&) = delete;

    // Reads the file. A buffer still held from an earlier load is released when
    // a new one is read, and also on TGA_ERROR_PIXELS; TGA_ERROR_OPEN,
    // TGA_ERROR_TYPE and TGA_ERROR_DEPTH keep it.
    int load(const char* fileName);
    unsigned int genTextureName() const;
    void setTextureName(unsigned int name);
    // Uploads pixels to textureName: 1, 1004 (no pixels, or fewer bytes than
    // width x height x the components of format) or 1002. Leaves the texture
    // bound, the unpack alignment at 1 and the pixels with the object.
    int createTexture();
    // load, name, force the format (0 keeps the image's), then create unless
    // keepPixels. Returns 0 if the load failed (reason in status), the code of
    // createTexture if it failed (pixels kept), else 1 (pixels released unless kept).
    int loadAndCreate(const char* fileName, unsigned int name, int keepPixels, GLenum forcedFormat);
    // Frees the pixels and clears every field but format; deletes no texture.
    void release();
    // What the latest load saw of its file.
    const TgaReading& reading() const { return lastReading; }

private:
    std::size_t pixelBytes; // length of pixels, kept apart since a refused header overwrites the sizes
    TgaReading lastReading;

    void clear();
    void freePixels();
    int fail(int code, std::FILE* file);
    unsigned char* readPixels(std::FILE* file, std::uint32_t count);
    unsigned char* read32(std::FILE* file, std::uint32_t count);
    unsigned char* read24(std::FILE* file, std::uint32_t count);
    unsigned char* read8(std::FILE* file, std::uint32_t count);
    unsigned char* readConverted(std::FILE* file, std::uint32_t count, unsigned bytesPerPixel,
                                 void (*reorder)(unsigned char*, std::size_t), GLenum readFormat);
    static int isPowerOfTwo(int n);
};
