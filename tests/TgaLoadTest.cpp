// Reading TGA files into memory: byte order, the header fields, and every way
// a file is refused. Fixtures are byte arrays built here; expected pixel bytes
// follow from the TGA rule that true-colour pixels are stored blue, green,
// red[, alpha], while OpenGL takes red first.
#include "TgaTexture.h"
#include "TgaBytes.h"
#include "support/Child.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cstdio>
#include <optional>

namespace {

struct LoadCase {
    const char *name;
    Bytes file;
    int status;                  // 0 for a file that loads
    std::optional<Bytes> pixels; // what a load gives, in GL order; none for a refusal
    GLenum format;               // with the pixels
};

// A file that loads into `pixels` of `format`.
LoadCase loads(const char *name, const Bytes &file, const Bytes &pixels, GLenum format) {
    return {name, file, 0, pixels, format};
}

// A file that is refused with `status`, leaving no pixels.
LoadCase refused(const char *name, const Bytes &file, int status) { return {name, file, status, std::nullopt, 0}; }

const Bytes kRgb2x1 = tgaFile(tgaHeader(2, 2, 1, 24), {1, 2, 3, 4, 5, 6});

// Expected pixel bytes: TGA stores true-colour pixels blue, green, red[,
// alpha]; OpenGL takes red first. Grey and alpha bytes stay as they are.
std::vector<LoadCase> loadCases() {
    return {
        loads("Rgb24SwapsRedAndBlue", kRgb2x1, {3, 2, 1, 6, 5, 4}, GL_RGB),
        loads("Rgba32SwapsRedAndBlueKeepsAlpha", tgaFile(tgaHeader(2, 1, 1, 32), {10, 20, 30, 40}), {30, 20, 10, 40},
              GL_RGBA),
        loads("Alpha8KeepsBytes", tgaFile(tgaHeader(3, 2, 2, 8), {1, 2, 3, 4}), {1, 2, 3, 4}, GL_ALPHA),
        loads("GreyTypeAt24BitsReadsAsColour", tgaFile(tgaHeader(3, 1, 1, 24), {7, 8, 9}), {9, 8, 7}, GL_RGB),
        loads("TrueColourTypeAt8BitsReadsAsAlpha", tgaFile(tgaHeader(2, 1, 1, 8), {200}), {200}, GL_ALPHA),
        loads("ImageIdIsSkipped", tgaFile(tgaHeader(2, 1, 1, 24, 5), {1, 2, 3}), {3, 2, 1}, GL_RGB),
        // Descriptor 0x28: origin at the top left, 8 alpha bits.
        loads("RowsKeepFileOrderWhateverTheDescriptor", tgaFile(tgaHeader(2, 1, 2, 24, 0, 0, 0x28), {1, 2, 3, 4, 5, 6}),
              {3, 2, 1, 6, 5, 4}, GL_RGB),
        loads("BytesAfterThePixelsAreIgnored", tgaFile(tgaHeader(3, 1, 1, 8), {5, 6, 7, 8}), {5}, GL_ALPHA),
        loads("ZeroWidthLoadsAnEmptyBuffer", tgaFile(tgaHeader(2, 0, 64, 32)), {}, GL_RGBA),

        refused("RunLengthTrueColour", tgaFile(tgaHeader(10, 1, 1, 24), {1, 2, 3}), TGA_ERROR_TYPE),
        refused("RunLengthGrey", tgaFile(tgaHeader(11, 1, 1, 8), {1}), TGA_ERROR_TYPE),
        refused("ColourMappedType", tgaFile(tgaHeader(1, 1, 1, 8), {1}), TGA_ERROR_TYPE),
        refused("ColourMapPresent", tgaFile(tgaHeader(2, 1, 1, 24, 0, 1), {1, 2, 3}), TGA_ERROR_TYPE),
        refused("SixteenBit", tgaFile(tgaHeader(2, 3, 5, 16), Bytes(30, 0)), TGA_ERROR_DEPTH),

        refused("PixelDataCutShort", truncated(kRgb2x1, 23), TGA_ERROR_PIXELS),
        // The ID says 200 bytes; the file ends 22 bytes into it.
        refused("ImageIdRunsPastTheEnd", truncated(tgaFile(tgaHeader(2, 1, 1, 24, 200)), 40), TGA_ERROR_PIXELS),
        refused("EmptyFile", Bytes{}, TGA_ERROR_PIXELS),
        refused("FirstThreeBytesOnly", truncated(kRgb2x1, 3), TGA_ERROR_PIXELS),
        refused("HeaderOneByteShort", truncated(kRgb2x1, 17), TGA_ERROR_PIXELS),
        refused("HugeHeaderOnTinyFile", tgaFile(tgaHeader(2, 65535, 65535, 32), Bytes(12, 1)), TGA_ERROR_PIXELS),
        // 32768 x 32768 x 4 bytes is exactly 2^32: zero in 32-bit arithmetic.
        refused("ByteCountWrapping32BitsAt32", tgaFile(tgaHeader(2, 32768, 32768, 32), Bytes(16, 1)),
                TGA_ERROR_PIXELS),
        // 45761 x 62571 x 3 is 2^33 + 1: one byte in 32-bit arithmetic.
        refused("ByteCountWrapping32BitsAt24", tgaFile(tgaHeader(2, 45761, 62571, 24), Bytes(16, 1)),
                TGA_ERROR_PIXELS),
    };
}

class LoadTable : public ::testing::TestWithParam<LoadCase> {};

// The sizes and depth come from the header once its type is accepted, and
// stay there whatever fails after; before that they keep their cleared 0.
TEST_P(LoadTable, ResultFieldsAndPixels) {
    const LoadCase &c = GetParam();
    const std::string path = writeScratch(std::string(c.name) + ".tga", c.file);
    // Read here from the header's bytes as the format defines them, not by
    // the project's own decoder.
    const bool sizesRead = c.file.size() >= 18 && c.status != TGA_ERROR_TYPE;
    const int width = sizesRead ? c.file[12] | c.file[13] << 8 : 0;
    const int height = sizesRead ? c.file[14] | c.file[15] << 8 : 0;
    const int depth = sizesRead ? c.file[16] : 0;
    TgaTexture t;
    EXPECT_EQ(t.load(path.c_str()), c.status == 0 ? 1 : 0);
    EXPECT_EQ(t.status, c.status);
    EXPECT_EQ(t.width, width);
    EXPECT_EQ(t.height, height);
    EXPECT_EQ(t.bitsPerPixel, depth);
    EXPECT_EQ(t.pixelCount, static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height));
    EXPECT_EQ(t.textureName, 0u);
    if (c.pixels) {
        ASSERT_NE(t.pixels, nullptr);
        EXPECT_EQ(Bytes(t.pixels, t.pixels + c.pixels->size()), *c.pixels);
        EXPECT_EQ(t.format, c.format);
    } else {
        EXPECT_EQ(t.pixels, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, LoadTable, ::testing::ValuesIn(loadCases()),
                         [](const ::testing::TestParamInfo<LoadCase> &info) { return info.param.name; });

// Headers written out byte by byte, with sides that are not square and whose
// high bytes matter, so that width and height cannot be mixed up or cut to a
// byte without a test failing; the expected fields are stated, not decoded.
struct HeaderCase {
    const char *name;
    unsigned char header[18];
    std::size_t pixelBytes; // how many pixel bytes follow the header
    int width, height, depth;
    std::uint32_t pixelCount;
    int status;
};

const HeaderCase kHeaderCases[] = {
    {"Grey256x2", {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 0x02, 0x00, 8, 0}, 512, 256, 2, 8, 512, 0},
    {"Rgb2x512", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x00, 0x00, 0x02, 24, 0}, 3072, 2, 512, 24, 1024, 0},
    {"Rgba300x200", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x2c, 0x01, 0xc8, 0x00, 32, 8}, 240000, 300, 200, 32, 60000,
     0},
    {"Sixteen640x3", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x02, 0x03, 0x00, 16, 0}, 3840, 640, 3, 16, 1920,
     TGA_ERROR_DEPTH},
    {"Rgb258x1CutShort", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x01, 0x01, 0x00, 24, 0}, 773, 258, 1, 24, 258,
     TGA_ERROR_PIXELS},
};

TEST(TgaLoad, LiteralHeadersGiveTheirSizes) {
    for (const HeaderCase &c : kHeaderCases) {
        Bytes file(c.header, c.header + 18);
        file.resize(18 + c.pixelBytes, 0x5a);
        const std::string path = writeScratch(std::string(c.name) + ".tga", file);
        TgaTexture t;
        EXPECT_EQ(t.load(path.c_str()), c.status == 0 ? 1 : 0) << c.name;
        EXPECT_EQ(t.status, c.status) << c.name;
        EXPECT_EQ(t.width, c.width) << c.name;
        EXPECT_EQ(t.height, c.height) << c.name;
        EXPECT_EQ(t.bitsPerPixel, c.depth) << c.name;
        EXPECT_EQ(t.pixelCount, c.pixelCount) << c.name;
        EXPECT_EQ(t.pixels != nullptr, c.status == 0) << c.name;
    }
}

// The header's layout both ways: each field at its own offset, little-endian,
// nothing written past the 18 bytes, and every value read back from the same
// bytes, none from its neighbour's.
TEST(TgaFormat, EachFieldInItsPlaceAndNothingPastTheHeader) {
    TgaHeader h;
    h.idLength = 5;
    h.colourMapType = 7;
    h.imageType = 3;
    h.width = 0x1234;
    h.height = 0xABCD;
    h.depth = 24;
    h.descriptor = 0x28;
    unsigned char out[kTgaHeaderBytes + 1];
    std::fill(std::begin(out), std::end(out), 0xEE);
    encodeTgaHeader(h, out);
    const unsigned char want[kTgaHeaderBytes + 1] = {5, 7, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x34, 0x12, 0xCD, 0xAB,
                                                     24, 0x28, 0xEE};
    EXPECT_TRUE(std::equal(std::begin(out), std::end(out), std::begin(want)));
    const TgaHeader back = decodeTgaHeader(want);
    EXPECT_EQ(back.idLength, 5);
    EXPECT_EQ(back.colourMapType, 7);
    EXPECT_EQ(back.imageType, 3);
    EXPECT_EQ(back.width, 0x1234);
    EXPECT_EQ(back.height, 0xABCD);
    EXPECT_EQ(back.depth, 24);
    EXPECT_EQ(back.descriptor, 0x28);
}

TEST(TgaLoad, MissingFileFailsToOpen) {
    TgaTexture t;
    EXPECT_EQ(t.load((scratchDir() + "/no-such-file.tga").c_str()), 0);
    EXPECT_EQ(t.status, TGA_ERROR_OPEN);
    EXPECT_EQ(t.pixels, nullptr);
}

TEST(TgaLoad, FileNameConstructorLoads) {
    const std::string path = writeScratch("ctor.tga", kRgb2x1);
    TgaTexture t(path.c_str());
    EXPECT_EQ(t.status, 0);
    ASSERT_NE(t.pixels, nullptr);
    EXPECT_EQ(t.pixels[0], 3);
}

TEST(TgaLoad, StatusKeepsEarlierFailureAfterSuccess) {
    const std::string good = writeScratch("good.tga", kRgb2x1);
    const std::string bad = writeScratch("bad.tga", tgaFile(tgaHeader(10, 1, 1, 24)));
    TgaTexture t;
    EXPECT_EQ(t.load(bad.c_str()), 0);
    EXPECT_EQ(t.load(good.c_str()), 1);
    EXPECT_EQ(t.status, TGA_ERROR_TYPE);
    t.release();
    EXPECT_EQ(t.status, 0);
}

// What a later load does with the buffer an earlier one left: a refused type
// or depth keeps it, a short block drops it, a new image replaces it.
TEST(TgaLoad, HeldBufferAcrossLaterLoads) {
    const std::string good = writeScratch("held-good.tga", kRgb2x1);
    const std::string depth16 = writeScratch("held-16.tga", tgaFile(tgaHeader(2, 512, 512, 16)));
    const std::string type10 = writeScratch("held-10.tga", tgaFile(tgaHeader(10, 1, 1, 24)));
    const std::string shortBlock = writeScratch("held-short.tga", truncated(kRgb2x1, 20));

    TgaTexture t;
    ASSERT_EQ(t.load(good.c_str()), 1);
    unsigned char *first = t.pixels;
    EXPECT_EQ(t.load(type10.c_str()), 0);
    EXPECT_EQ(t.pixels, first);
    EXPECT_EQ(t.load(depth16.c_str()), 0);
    EXPECT_EQ(t.pixels, first);
    EXPECT_EQ(t.format, static_cast<GLenum>(GL_RGB)); // only a successful read sets it
    EXPECT_EQ(t.width, 512);

    EXPECT_EQ(t.load(good.c_str()), 1);
    EXPECT_EQ(t.pixels[0], 3);
    EXPECT_EQ(t.load(shortBlock.c_str()), 0);
    EXPECT_EQ(t.status, TGA_ERROR_PIXELS);
    EXPECT_EQ(t.pixels, nullptr);
}

TEST(TgaLoad, ReleaseClearsAllButFormat) {
    const std::string path = writeScratch("release.tga", kRgb2x1);
    TgaTexture t;
    t.release(); // without pixels: only the fields
    ASSERT_EQ(t.load(path.c_str()), 1);
    t.setTextureName(9);
    t.release();
    EXPECT_EQ(t.pixels, nullptr);
    EXPECT_EQ(t.width, 0);
    EXPECT_EQ(t.height, 0);
    EXPECT_EQ(t.bitsPerPixel, 0);
    EXPECT_EQ(t.pixelCount, 0u);
    EXPECT_EQ(t.textureName, 0u);
    EXPECT_EQ(t.format, static_cast<GLenum>(GL_RGB));
}

// Loads `path` in a child process running as an unprivileged user, where file
// permissions apply even when the tests run as root. Returns the load result,
// or -1 when the child could not drop its privileges.
int loadAsUnprivileged(const std::string &path, int *status) {
    const ChildResult child = runInChild([&] {
        if (!dropRoot())
            return 1;
        TgaTexture t;
        const int result = t.load(path.c_str());
        std::printf("%d %d", result, t.status);
        return 0;
    });
    int result = -1;
    if (child.exitStatus != 0 || std::sscanf(child.output.c_str(), "%d %d", &result, status) != 2)
        return -1;
    return result;
}

TEST(TgaLoad, ReadOnlyFileLoadsUnreadableFileDoesNot) {
    const std::string readOnly = writeScratch("read-only.tga", kRgb2x1);
    const std::string unreadable = writeScratch("unreadable.tga", kRgb2x1);
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    ASSERT_EQ(chmod(unreadable.c_str(), 0000), 0);
    int status = -1;
    EXPECT_EQ(loadAsUnprivileged(readOnly, &status), 1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(loadAsUnprivileged(unreadable, &status), 0);
    EXPECT_EQ(status, TGA_ERROR_OPEN);
}

} // namespace
