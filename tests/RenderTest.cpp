// Frames on a real context: pixels read back from the back buffer at the
// moment display swaps, with faces of known uniform colour and alpha. Over a
// black clear, two passes give a*F + (1-a)*a*B at the centre, where F is the
// front face and B the back face behind it.
#include "Viewer.h"
#include "support/GlWindow.h"
#include "support/TestFaces.h"
#include "support/TgaBytes.h"
#include "support/ViewerState.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace {
std::vector<unsigned char> frame; // the back buffer at the latest swap
int swaps = 0;
} // namespace

// display ends with a swap, after which the back buffer is undefined: the
// frame is taken just before the real swap.
extern "C" void __real_glutSwapBuffers();
extern "C" void __wrap_glutSwapBuffers() {
    frame.assign(640 * 640 * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 640, 640, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    ++swaps;
    __real_glutSwapBuffers();
}

namespace {

Rgb at(int x, int y) {
    const unsigned char* p = &frame[(static_cast<std::size_t>(y) * 640 + x) * 4];
    return {p[0], p[1], p[2]};
}

// Within a few steps per channel: rasterizers round blends differently.
::testing::AssertionResult near(const Rgb& got, const Rgb& want, int tolerance = 3) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > tolerance)
            return ::testing::AssertionFailure() << "got (" << got[0] << ", " << got[1] << ", " << got[2]
                                                 << "), want (" << want[0] << ", " << want[1] << ", " << want[2]
                                                 << ")";
    return ::testing::AssertionSuccess();
}

constexpr double kA = kFaceAlpha / 255.0;
const Rgb kBlack{0, 0, 0};
const Rgb kWhite{255, 255, 255};

Rgb plus(const Rgb& a, const Rgb& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

const Rgb kF = kFaceColour[0];
const Rgb kB = kFaceColour[1];

// The test faces, with `override` able to replace any of them, and init run
// in their folder.
void startWith(const std::string& name, const std::function<void(const std::string&)>& override = {}) {
    const std::string dir = makeFaces(name, false);
    if (override)
        override(dir);
    initIn(dir);
    reshape(640, 640);
}

class Render : public ::testing::Test {
protected:
    static void SetUpTestSuite() { openTestWindow(); }
    void SetUp() override { resetViewerState(); }
    static Rgb centre() { return at(320, 320); }
};

TEST_F(Render, TwoPassesBlendNearOverFar) {
    startWith("two-pass");
    display();
    EXPECT_EQ(swaps, 1);
    EXPECT_TRUE(near(centre(), over(kF, kB)));
    EXPECT_TRUE(near(at(5, 5), kBlack));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE)); // culling is for the passes only
}

TEST_F(Render, TransparencyOffDrawsOnceOpaque) {
    startWith("opaque");
    keyboard('t', 0, 0);
    display();
    EXPECT_TRUE(near(centre(), kF));
}

// With clockwise front faces the first pass draws the near faces and the far
// ones then fail the depth test: only a*F over black is left.
TEST_F(Render, ClockwiseFrontHidesTheInside) {
    startWith("clockwise");
    keyboard('f', 0, 0);
    display();
    EXPECT_TRUE(near(centre(), scaled(kF, kA)));
}

TEST_F(Render, FaceWithoutImageIsOpaqueWhite) {
    startWith("missing-front", [](const std::string& dir) { std::remove((dir + "/face1.tga").c_str()); });
    display();
    EXPECT_TRUE(near(centre(), kWhite));
}

// An 8-bit image brings only alpha; the colour stays the default white. A
// 24-bit image brings colour and no alpha, so the face is opaque.
TEST_F(Render, ImageDepthDecidesColourAndAlpha) {
    startWith("alpha-front", [](const std::string& dir) {
        writeScratch("alpha-front/face1.tga", tgaSolid(4, 4, 8, 0, 0, 0, kFaceAlpha));
        writeScratch("alpha-front/face2.tga", tgaSolid(4, 4, 24, 0, 0, 255, 0));
        (void)dir;
    });
    display();
    EXPECT_TRUE(near(centre(), plus(scaled(kWhite, kA), scaled(kB, 1 - kA))));
}

// The front face is 1.5 units across at 3.5 units from the eye: with a
// 60-degree field it spans 1.5 / (3.5 tan 30) of the half window, about 237
// pixels. Orthographic: 1.5 of 3 units, 160 pixels.
TEST_F(Render, ExtentOfTheFrontFace) {
    startWith("extent");
    display();
    for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        EXPECT_FALSE(near(at(320 + dx * 233, 320 + dy * 233), kBlack, 10)) << dx << "," << dy;
        EXPECT_TRUE(near(at(320 + dx * 242, 320 + dy * 242), kBlack, 0)) << dx << "," << dy;
    }
    keyboard('p', 0, 0);
    display();
    for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        EXPECT_FALSE(near(at(320 + dx * 156, 320 + dy * 156), kBlack, 10)) << dx << "," << dy;
        EXPECT_TRUE(near(at(320 + dx * 164, 320 + dy * 164), kBlack, 0)) << dx << "," << dy;
    }
}

// Turned a quarter about y, the cube shows its left face (x = -1) to the eye,
// with the right face behind it.
TEST_F(Render, RotationTurnsTheCube) {
    startWith("turned");
    rotation[1] = 90.0f;
    display();
    EXPECT_TRUE(near(centre(), over(kFaceColour[2], kFaceColour[3])));
}

TEST_F(Render, ScaleGrowsTheCube) {
    startWith("scaled");
    objectScale = 0.5f; // half-size 1 unit at 4 units: 1 / (4 tan 30) of 320, about 139 pixels
    display();
    EXPECT_FALSE(near(at(320 + 134, 320), kBlack, 10));
    EXPECT_TRUE(near(at(320 + 144, 320), kBlack, 0));
}

} // namespace
