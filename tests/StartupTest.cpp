// Start-up: the fixed GL state init sets, the face textures it creates, and
// what it prints, in which order.
#include "TestFaces.h"
#include "TgaBytes.h"
#include "Viewer.h"
#include "ViewerText.h"
#include "support/GlWindow.h"
#include "support/ViewerState.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

namespace {

class Startup : public ::testing::Test {
protected:
    static void SetUpTestSuite() { openTestWindow(); }
    void SetUp() override { resetViewerState(); }

    static GLint textureWidth(unsigned name) {
        glBindTexture(GL_TEXTURE_2D, name);
        GLint w = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        return w;
    }
};

// The reset leaves GL at its defaults (blending, depth test and texturing
// off, line width 1) and a white clear colour: init must set each.
TEST_F(Startup, FixedGlState) {
    glClearColor(1, 1, 1, 1);
    initIn(scratchSubdir("gl-state"));
    GLfloat clear[4] = {-1, -1, -1, -1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    for (float c : clear)
        EXPECT_EQ(c, 0.0f);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    GLint src = 0, dst = 0, front = 0, depthFunc = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    glGetIntegerv(GL_FRONT_FACE, &front);
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(front, GL_CCW);
    EXPECT_EQ(depthFunc, GL_LESS);
    GLfloat lineWidth = 0;
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    EXPECT_EQ(lineWidth, 3.0f);
}

TEST_F(Startup, NoImagesSixMessagesThenHelp) {
    const std::string out = initIn(scratchSubdir("empty"));
    std::string expected;
    for (int i = 1; i <= 6; ++i)
        expected += loadFailureLine(i);
    EXPECT_EQ(out, expected + kHelpText);
    // Every face has its own name, textured or not.
    for (int i = 0; i < 6; ++i) {
        EXPECT_NE(faceTextures[i], 0u);
        for (int j = 0; j < i; ++j)
            EXPECT_NE(faceTextures[i], faceTextures[j]);
    }
}

// Each way a face can fail, among faces that load: only the failures are
// reported, in face order, before the help text.
TEST_F(Startup, ReportsEachFaceThatIsNotTextured) {
    const std::string dir = scratchSubdir("mixed");
    writeScratch("mixed/face1.tga", tgaSolid(2, 2, 32, 255, 0, 0, 128));
    // face2.tga is missing
    writeScratch("mixed/face3.tga", tgaSolid(300, 300, 24, 0, 255, 0, 0));
    writeScratch("mixed/face4.tga", tgaSolid(4, 4, 24, 0, 0, 255, 0));
    writeScratch("mixed/face5.tga", tgaFile(tgaHeader(2, 2, 2, 16), Bytes(8, 0)));
    writeScratch("mixed/face6.tga", tgaSolid(8, 1, 8, 0, 0, 0, 77));
    EXPECT_EQ(initIn(dir), loadFailureLine(2) + loadFailureLine(3) + loadFailureLine(5) + kHelpText);
    const GLint widths[6] = {2, 0, 0, 4, 0, 8};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(textureWidth(faceTextures[i]), widths[i]) << "face" << i + 1;
}

TEST_F(Startup, AllSixValidPrintsOnlyHelp) {
    const std::string dir = scratchSubdir("all");
    for (int i = 1; i <= 6; ++i)
        writeScratch("all/" + faceFileName(i), tgaSolid(16, 16, 32, 10, 20, 30, 40));
    EXPECT_EQ(initIn(dir), kHelpText);
}

} // namespace
