// Reading TGA files into memory: byte order, the header fields, and every way
// a file is refused. Fixtures are byte arrays built here; expected pixel bytes
// follow from the TGA rule that true-colour pixels are stored blue, green,
// red[, alpha], while OpenGL takes red first.
#include "TgaTexture.h"
#include "support/TgaBytes.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

namespace {

struct LoadCase {
    const char *name;
    Bytes file;
    int result;
    int status;
    // Fields afterwards.
    int width, height, bitsPerPixel;
    std::uint32_t pixelCount;
    std::optional<Bytes> pixels; // nullopt: pixels must be null
    GLenum format;               // checked when pixels are expected
};

Bytes prefix(const Bytes &b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); }

const Bytes kRgb2x1 = tgaFile(tgaHeader(2, 2, 1, 24), {1, 2, 3, 4, 5, 6});

std::vector<LoadCase> loadCases() {
    return {
        {"Rgb24SwapsRedAndBlue", kRgb2x1, 1, 0, 2, 1, 24, 2, Bytes{3, 2, 1, 6, 5, 4}, GL_RGB},
        {"Rgba32SwapsRedAndBlueKeepsAlpha", tgaFile(tgaHeader(2, 1, 1, 32), {10, 20, 30, 40}), 1, 0, 1, 1, 32, 1,
         Bytes{30, 20, 10, 40}, GL_RGBA},
        {"Alpha8KeepsBytes", tgaFile(tgaHeader(3, 2, 2, 8), {1, 2, 3, 4}), 1, 0, 2, 2, 8, 4, Bytes{1, 2, 3, 4},
         GL_ALPHA},
        {"GreyTypeAt24BitsReadsAsColour", tgaFile(tgaHeader(3, 1, 1, 24), {7, 8, 9}), 1, 0, 1, 1, 24, 1, Bytes{9, 8, 7},
         GL_RGB},
        {"TrueColourTypeAt8BitsReadsAsAlpha", tgaFile(tgaHeader(2, 1, 1, 8), {200}), 1, 0, 1, 1, 8, 1, Bytes{200},
         GL_ALPHA},
        {"ImageIdIsSkipped", tgaFile(tgaHeader(2, 1, 1, 24, 5), {1, 2, 3}), 1, 0, 1, 1, 24, 1, Bytes{3, 2, 1}, GL_RGB},
        // Descriptor 0x28: origin at the top left, 8 alpha bits.
        {"RowsKeepFileOrderWhateverTheDescriptor", tgaFile(tgaHeader(2, 1, 2, 24, 0, 0, 0x28), {1, 2, 3, 4, 5, 6}), 1,
         0, 1, 2, 24, 2, Bytes{3, 2, 1, 6, 5, 4}, GL_RGB},
        {"BytesAfterThePixelsAreIgnored", tgaFile(tgaHeader(3, 1, 1, 8), {5, 6, 7, 8}), 1, 0, 1, 1, 8, 1, Bytes{5},
         GL_ALPHA},
        {"ZeroWidthLoadsAnEmptyBuffer", tgaFile(tgaHeader(2, 0, 64, 32)), 1, 0, 0, 64, 32, 0, Bytes{}, GL_RGBA},

        {"RunLengthTrueColourRefused", tgaFile(tgaHeader(10, 1, 1, 24), {1, 2, 3}), 0, TGA_ERROR_TYPE, 0, 0, 0, 0,
         std::nullopt, 0},
        {"RunLengthGreyRefused", tgaFile(tgaHeader(11, 1, 1, 8), {1}), 0, TGA_ERROR_TYPE, 0, 0, 0, 0, std::nullopt, 0},
        {"ColourMappedTypeRefused", tgaFile(tgaHeader(1, 1, 1, 8), {1}), 0, TGA_ERROR_TYPE, 0, 0, 0, 0, std::nullopt,
         0},
        {"ColourMapPresentRefused", tgaFile(tgaHeader(2, 1, 1, 24, 0, 1), {1, 2, 3}), 0, TGA_ERROR_TYPE, 0, 0, 0, 0,
         std::nullopt, 0},
        {"SixteenBitRefusedWithFieldsFromFile", tgaFile(tgaHeader(2, 3, 5, 16), Bytes(30, 0)), 0, TGA_ERROR_DEPTH, 3, 5,
         16, 15, std::nullopt, 0},

        {"PixelDataCutShort", prefix(kRgb2x1, 23), 0, TGA_ERROR_PIXELS, 2, 1, 24, 2, std::nullopt, 0},
        // The ID says 200 bytes; the file ends 22 bytes into it.
        {"ImageIdRunsPastTheEnd", prefix(tgaFile(tgaHeader(2, 1, 1, 24, 200)), 40), 0, TGA_ERROR_PIXELS, 1, 1, 24, 1,
         std::nullopt, 0},
        {"EmptyFile", Bytes{}, 0, TGA_ERROR_PIXELS, 0, 0, 0, 0, std::nullopt, 0},
        {"FirstThreeBytesOnly", prefix(kRgb2x1, 3), 0, TGA_ERROR_PIXELS, 0, 0, 0, 0, std::nullopt, 0},
        {"HeaderOneByteShort", prefix(kRgb2x1, 17), 0, TGA_ERROR_PIXELS, 0, 0, 0, 0, std::nullopt, 0},
        {"HugeHeaderOnTinyFile", tgaFile(tgaHeader(2, 65535, 65535, 32), Bytes(12, 1)), 0, TGA_ERROR_PIXELS, 65535,
         65535, 32, 65535u * 65535u, std::nullopt, 0},
        // 32768 x 32768 x 4 bytes is exactly 2^32: zero in 32-bit arithmetic.
        {"ByteCountWrapping32BitsAt32", tgaFile(tgaHeader(2, 32768, 32768, 32), Bytes(16, 1)), 0, TGA_ERROR_PIXELS,
         32768, 32768, 32, 1u << 30, std::nullopt, 0},
        // 45761 x 62571 x 3 is 2^33 + 1: one byte in 32-bit arithmetic.
        {"ByteCountWrapping32BitsAt24", tgaFile(tgaHeader(2, 45761, 62571, 24), Bytes(16, 1)), 0, TGA_ERROR_PIXELS,
         45761, 62571, 24, 45761u * 62571u, std::nullopt, 0},
    };
}

class LoadTable : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadTable, ResultFieldsAndPixels) {
    const LoadCase &c = GetParam();
    const std::string path = writeScratch(std::string(c.name) + ".tga", c.file);
    TgaTexture t;
    EXPECT_EQ(t.load(path.c_str()), c.result);
    EXPECT_EQ(t.status, c.status);
    EXPECT_EQ(t.width, c.width);
    EXPECT_EQ(t.height, c.height);
    EXPECT_EQ(t.bitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(t.pixelCount, c.pixelCount);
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
    const std::string shortBlock = writeScratch("held-short.tga", prefix(kRgb2x1, 20));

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
    int pipeFd[2];
    if (pipe(pipeFd) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFd[0]);
        if (geteuid() == 0) {
            const passwd *nobody = getpwnam("nobody");
            if (nobody == nullptr || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
                _exit(255);
        }
        TgaTexture t;
        int out[2] = {t.load(path.c_str()), 0};
        out[1] = t.status;
        if (write(pipeFd[1], out, sizeof out) != static_cast<ssize_t>(sizeof out))
            _exit(254);
        _exit(0);
    }
    close(pipeFd[1]);
    int out[2] = {-1, -1};
    const bool got = read(pipeFd[0], out, sizeof out) == static_cast<ssize_t>(sizeof out);
    close(pipeFd[0]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (!got)
        return -1;
    *status = out[1];
    return out[0];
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
