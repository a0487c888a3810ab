// Texture creation on a real GL context: what is uploaded (read back with
// glGetTexImage), with which parameters, and which refusals leave GL alone.
#include "TgaBytes.h"
#include "TgaTexture.h"
#include "support/GlWindow.h"

#include <gtest/gtest.h>

namespace {

class TgaTextureGl : public ::testing::Test {
protected:
    static void SetUpTestSuite() { openTestWindow(); }

    void SetUp() override {
        // A known state that a texture call would disturb.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glGenTextures(1, &sentinel);
        glBindTexture(GL_TEXTURE_2D, sentinel);
    }

    static GLint boundTexture() {
        GLint name = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        return name;
    }
    static GLint unpackAlignment() {
        GLint a = -1;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &a);
        return a;
    }
    static GLint level0(GLuint name, GLenum what) {
        glBindTexture(GL_TEXTURE_2D, name);
        GLint v = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, what, &v);
        return v;
    }
    // Proves a refusal touched no GL state the upload would have changed.
    void expectNoGlCall() const {
        EXPECT_EQ(boundTexture(), static_cast<GLint>(sentinel));
        EXPECT_EQ(unpackAlignment(), 4);
        GLint mode = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
        EXPECT_EQ(mode, GL_MODULATE);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    GLuint sentinel = 0;
};

struct SizeCase {
    int width, height, depth;
    int expected;
    GLenum format; // the texture's internal format when created
};

class TextureSizes : public TgaTextureGl, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(TextureSizes, CreatedOrRefused) {
    const SizeCase c = GetParam();
    const std::string path = writeScratch("size.tga", tgaCounting(c.width, c.height, c.depth));
    TgaTexture t;
    ASSERT_EQ(t.load(path.c_str()), 1);
    const GLuint name = t.genTextureName();
    t.setTextureName(name);
    EXPECT_EQ(t.createTexture(), c.expected);
    if (c.expected != 1) {
        expectNoGlCall();
        EXPECT_NE(t.pixels, nullptr);
        return;
    }
    EXPECT_EQ(boundTexture(), static_cast<GLint>(name));
    EXPECT_EQ(unpackAlignment(), 1);
    EXPECT_NE(t.pixels, nullptr); // createTexture alone keeps them
    EXPECT_EQ(level0(name, GL_TEXTURE_WIDTH), c.width);
    EXPECT_EQ(level0(name, GL_TEXTURE_HEIGHT), c.height);
    EXPECT_EQ(level0(name, GL_TEXTURE_INTERNAL_FORMAT), static_cast<GLint>(c.format));

    const std::size_t bytes = static_cast<std::size_t>(c.width) * c.height * (c.depth / 8);
    Bytes back(bytes, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, c.format, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back, Bytes(t.pixels, t.pixels + bytes));
}

INSTANTIATE_TEST_SUITE_P(Sides, TextureSizes,
                         ::testing::Values(SizeCase{1, 1, 32, 1, GL_RGBA}, SizeCase{256, 128, 24, 1, GL_RGB},
                                           SizeCase{512, 512, 32, 1, GL_RGBA}, SizeCase{64, 2, 8, 1, GL_ALPHA},
                                           SizeCase{1024, 1024, 24, TGA_ERROR_NOT_POWER_OF_TWO, GL_RGB},
                                           SizeCase{300, 300, 24, TGA_ERROR_NOT_POWER_OF_TWO, GL_RGB},
                                           SizeCase{0, 64, 32, TGA_ERROR_NOT_POWER_OF_TWO, GL_RGBA},
                                           SizeCase{64, 0, 32, TGA_ERROR_NOT_POWER_OF_TWO, GL_RGBA}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                             const SizeCase& c = info.param;
                             return std::to_string(c.width) + "x" + std::to_string(c.height) + "x" +
                                    std::to_string(c.depth);
                         });

// The loader sets each parameter itself, whatever the object held before:
// the name it is given starts with every one of them at another value.
TEST_F(TgaTextureGl, ParametersAndEnvironment) {
    const std::string path = writeScratch("params.tga", tgaCounting(4, 4, 32));
    TgaTexture t;
    const GLuint name = t.genTextureName();
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    ASSERT_EQ(t.loadAndCreate(path.c_str(), name, 0, 0), 1);
    EXPECT_EQ(t.pixels, nullptr); // released after the upload
    EXPECT_EQ(t.textureName, name);
    glBindTexture(GL_TEXTURE_2D, name);
    const std::pair<GLenum, GLint> expected[] = {{GL_TEXTURE_WRAP_S, GL_REPEAT},
                                                 {GL_TEXTURE_WRAP_T, GL_REPEAT},
                                                 {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                                                 {GL_TEXTURE_MIN_FILTER, GL_LINEAR}};
    for (const auto& [param, value] : expected) {
        GLint got = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, param, &got);
        EXPECT_EQ(got, value) << "parameter 0x" << std::hex << param;
    }
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_REPLACE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TgaTextureGl, FreshObjectHasNoPixelsToUpload) {
    TgaTexture t;
    EXPECT_EQ(t.createTexture(), TGA_ERROR_PIXELS);
    expectNoGlCall();
}

TEST_F(TgaTextureGl, KeepPixelsDefersTheUpload) {
    const std::string path = writeScratch("keep.tga", tgaCounting(2, 2, 32));
    TgaTexture t;
    const GLuint name = t.genTextureName();
    EXPECT_EQ(t.loadAndCreate(path.c_str(), name, 1, 0), 1);
    expectNoGlCall();
    ASSERT_NE(t.pixels, nullptr);
    EXPECT_EQ(t.textureName, name);
    EXPECT_EQ(t.createTexture(), 1);
    EXPECT_EQ(level0(name, GL_TEXTURE_WIDTH), 2);
}

// A failed creation inside loadAndCreate is reported, not passed off as 1.
TEST_F(TgaTextureGl, RefusedSizeIsReportedAndPixelsKept) {
    const std::string path = writeScratch("300.tga", tgaCounting(300, 300, 24));
    TgaTexture t;
    const GLuint name = t.genTextureName();
    EXPECT_EQ(t.loadAndCreate(path.c_str(), name, 0, 0), TGA_ERROR_NOT_POWER_OF_TWO);
    expectNoGlCall();
    EXPECT_EQ(t.textureName, name);
    EXPECT_NE(t.pixels, nullptr);
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(level0(name, GL_TEXTURE_WIDTH), 0);
}

TEST_F(TgaTextureGl, MissingFileLeavesTheNameAlone) {
    TgaTexture t;
    t.setTextureName(77);
    EXPECT_EQ(t.loadAndCreate((scratchDir() + "/absent.tga").c_str(), 5, 0, 0), 0);
    EXPECT_EQ(t.status, TGA_ERROR_OPEN);
    EXPECT_EQ(t.textureName, 77u);
    expectNoGlCall();
}

TEST_F(TgaTextureGl, ForcedFormatServesBothFormatArguments) {
    const std::string path = writeScratch("forced.tga", tgaCounting(4, 2, 8));
    TgaTexture t;
    const GLuint name = t.genTextureName();
    ASSERT_EQ(t.loadAndCreate(path.c_str(), name, 1, GL_LUMINANCE), 1);
    const Bytes kept(t.pixels, t.pixels + 8);
    ASSERT_EQ(t.createTexture(), 1);
    EXPECT_EQ(level0(name, GL_TEXTURE_INTERNAL_FORMAT), GL_LUMINANCE);
    Bytes back(8, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back, kept);
}

// The upload must never read more than the buffer holds: a forced format with
// more components than the image, or a buffer left over from a smaller image
// after a refused depth.
TEST_F(TgaTextureGl, UploadLargerThanTheBufferIsRefused) {
    const std::string alpha = writeScratch("alpha.tga", tgaCounting(4, 4, 8));
    TgaTexture forced;
    EXPECT_EQ(forced.loadAndCreate(alpha.c_str(), forced.genTextureName(), 0, GL_RGBA), TGA_ERROR_PIXELS);
    expectNoGlCall();
    EXPECT_NE(forced.pixels, nullptr);

    const std::string small = writeScratch("small.tga", tgaCounting(2, 2, 32));
    const std::string depth16 = writeScratch("big16.tga", tgaFile(tgaHeader(2, 512, 512, 16)));
    TgaTexture stale;
    ASSERT_EQ(stale.loadAndCreate(small.c_str(), stale.genTextureName(), 1, 0), 1);
    EXPECT_EQ(stale.load(depth16.c_str()), 0);
    EXPECT_EQ(stale.status, TGA_ERROR_DEPTH);
    ASSERT_NE(stale.pixels, nullptr);
    EXPECT_EQ(stale.createTexture(), TGA_ERROR_PIXELS);
    expectNoGlCall();
}

TEST_F(TgaTextureGl, WithoutANameTheDefaultTextureIsFilled) {
    const std::string path = writeScratch("default.tga", tgaCounting(8, 4, 24));
    TgaTexture t;
    ASSERT_EQ(t.load(path.c_str()), 1);
    EXPECT_EQ(t.createTexture(), 1);
    EXPECT_EQ(boundTexture(), 0);
    EXPECT_EQ(level0(0, GL_TEXTURE_WIDTH), 8);
}

TEST_F(TgaTextureGl, FourArgumentConstructorCreates) {
    const std::string path = writeScratch("ctor4.tga", tgaCounting(2, 2, 24));
    GLuint name = 0;
    glGenTextures(1, &name);
    TgaTexture t(path.c_str(), name, 0, 0);
    EXPECT_EQ(t.pixels, nullptr);
    EXPECT_EQ(level0(name, GL_TEXTURE_WIDTH), 2);
}

} // namespace

// A forced format reads its own number of bytes a pixel, whatever the image
// has: the upload goes ahead where the buffer holds them all (as many a pixel
// or fewer) and is refused where one more a pixel would read past it.
TEST_F(TgaTextureGl, ForcedFormatsReadTheirOwnSizeAPixel) {
    const struct {
        GLenum format;
        int bytes;
    } formats[] = {{GL_ALPHA, 1}, {GL_LUMINANCE, 1}, {GL_RED, 1},  {GL_GREEN, 1},
                   {GL_BLUE, 1},  {GL_LUMINANCE_ALPHA, 2}, {GL_RGB, 3}, {GL_RGBA, 4}};
    for (const int depth : {8, 24, 32}) {
        const std::string path = writeScratch("forced.tga", tgaCounting(4, 2, depth));
        for (const auto& f : formats) {
            TgaTexture t;
            const int want = f.bytes <= depth / 8 ? 1 : TGA_ERROR_PIXELS;
            EXPECT_EQ(t.loadAndCreate(path.c_str(), t.genTextureName(), 0, f.format), want)
                << "format 0x" << std::hex << f.format << std::dec << " on " << depth << " bits";
        }
    }
}

// One name a call: the driver hands out the next one each time, and none is
// taken and left unused.
TEST_F(TgaTextureGl, EachNameIsTheNextOne) {
    TgaTexture t;
    const GLuint first = t.genTextureName();
    const GLuint second = t.genTextureName();
    GLuint third = 0;
    glGenTextures(1, &third);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, second + 1);
}
