// Frames on a real context: drawFrame draws into the back buffer, which is
// read back before any swap, with faces of known colour and alpha. Over a
// black clear, two passes give a*F + (1-a)*a*B at the centre, where F is the
// front face and B the back face behind it.
#include "TestFaces.h"
#include "TgaBytes.h"
#include "Viewer.h"
#include "support/GlWindow.h"
#include "support/ViewerState.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <functional>
#include <vector>

namespace {

std::vector<unsigned char> frame; // the back buffer after the latest drawFrame

void drawAndRead() {
    drawFrame();
    frame.assign(640 * 640 * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 640, 640, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
}

// Window pixel (x, y), y counted up from the bottom as GL does.
Rgb at(int x, int y) {
    const unsigned char* p = &frame[(static_cast<std::size_t>(y) * 640 + x) * 4];
    return {p[0], p[1], p[2]};
}

::testing::AssertionResult isNear(const Rgb& got, const Rgb& want, int tolerance = kColourTolerance) {
    if (near(got, want, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << show(got) << ", want " << show(want);
}

const Rgb kF = kFaceColour[0];
const Rgb kB = kFaceColour[1];

// The test faces, with `override` able to replace any of them, and the
// viewer started in their folder.
void startWith(const std::string& name, const std::function<void(const std::string&)>& override = {}) {
    const std::string dir = makeFaces(name, false);
    if (override)
        override(dir);
    startViewerIn(dir);
}

class Render : public ::testing::Test {
protected:
    static void SetUpTestSuite() { openTestWindow(); }
    static Rgb centre() { return at(320, 320); }
};

TEST_F(Render, TwoPassesBlendNearOverFar) {
    startWith("two-pass");
    drawAndRead();
    EXPECT_TRUE(isNear(centre(), over(kF, kB)));
    EXPECT_TRUE(isNear(at(5, 5), kBlack));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE)); // culling is for the passes only
}

TEST_F(Render, TransparencyOffDrawsOnceOpaque) {
    startWith("opaque");
    keyboard('t', 0, 0);
    drawAndRead();
    EXPECT_TRUE(isNear(centre(), kF));
}

// With clockwise front faces the first pass draws the near faces and the far
// ones then fail the depth test: only a*F over black is left.
TEST_F(Render, ClockwiseFrontHidesTheInside) {
    startWith("clockwise");
    keyboard('f', 0, 0);
    drawAndRead();
    EXPECT_TRUE(isNear(centre(), scaled(kF, kFaceOpacity)));
}

TEST_F(Render, FaceWithoutImageIsOpaqueWhite) {
    startWith("missing-front", [](const std::string& dir) { std::remove((dir + "/" + faceFileName(1)).c_str()); });
    drawAndRead();
    EXPECT_TRUE(isNear(centre(), kWhite));
}

// An 8-bit image brings only alpha; the colour stays the default white. A
// 24-bit image brings colour and no alpha, so the face is opaque.
TEST_F(Render, ImageDepthDecidesColourAndAlpha) {
    startWith("alpha-front", [](const std::string&) {
        writeScratch("alpha-front/" + faceFileName(1), tgaSolid(4, 4, 8, 0, 0, 0, kFaceAlpha));
        writeScratch("alpha-front/" + faceFileName(2), tgaSolid(4, 4, 24, 0, 0, 255, 0));
    });
    drawAndRead();
    EXPECT_TRUE(isNear(centre(), plus(scaled(kWhite, kFaceOpacity), scaled(kB, 1 - kFaceOpacity))));
}

// The front face reaches 1.5 units from its centre to its edge (the cube's
// half side of 2 scaled by 0.75) and lies 3.5 units from the eye: with a
// 60-degree field it spans 1.5 / (3.5 tan 30) of the half window, about 237
// pixels. Orthographic: 1.5 of the 3 units of the half window, 160 pixels.
TEST_F(Render, ExtentOfTheFrontFace) {
    startWith("extent");
    drawAndRead();
    for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        EXPECT_FALSE(isNear(at(320 + dx * 233, 320 + dy * 233), kBlack, 10)) << dx << "," << dy;
        EXPECT_TRUE(isNear(at(320 + dx * 242, 320 + dy * 242), kBlack, 0)) << dx << "," << dy;
    }
    keyboard('p', 0, 0);
    drawAndRead();
    for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        EXPECT_FALSE(isNear(at(320 + dx * 156, 320 + dy * 156), kBlack, 10)) << dx << "," << dy;
        EXPECT_TRUE(isNear(at(320 + dx * 164, 320 + dy * 164), kBlack, 0)) << dx << "," << dy;
    }
}

// Turned a quarter about y, the cube shows its left face (x = -1) to the eye,
// with the right face behind it.
TEST_F(Render, RotationTurnsTheCube) {
    startWith("turned");
    rotation[1] = 90.0f;
    drawAndRead();
    EXPECT_TRUE(isNear(centre(), over(kFaceColour[2], kFaceColour[3])));
}

TEST_F(Render, ScaleGrowsTheCube) {
    startWith("scaled");
    objectScale = 0.5f; // half-size 1 unit at 4 units: 1 / (4 tan 30) of 320, about 139 pixels
    drawAndRead();
    EXPECT_FALSE(isNear(at(320 + 134, 320), kBlack, 10));
    EXPECT_TRUE(isNear(at(320 + 144, 320), kBlack, 0));
}

// Faces whose images show which way up they are: each face's image has four
// opaque quadrants, lower left, lower right, upper left, upper right (the
// first rows in the file being the lower ones), coloured so that the red
// channel names the face and green and blue the quadrant.
Rgb quadrantColour(int face, int quadrant) { return {40 + 40 * face, 20 + 60 * quadrant, 200 - 40 * quadrant}; }

Bytes quadrantImage(int face) {
    Bytes pixels;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) {
            const Rgb c = quadrantColour(face, (row < 4 ? 0 : 2) + (column < 4 ? 0 : 1));
            pixels.insert(pixels.end(), {static_cast<unsigned char>(c[2]), static_cast<unsigned char>(c[1]),
                                         static_cast<unsigned char>(c[0])});
        }
    return tgaFile(tgaHeader(2, 8, 8, 24), pixels);
}

struct ViewCase {
    const char* name;
    Vec3 rotation;    // degrees about x, y and z
    int frontFace;    // index of the face turned toward the eye
    // The image quadrant seen in each quadrant of that face on screen: lower
    // left, lower right, upper left, upper right.
    std::array<int, 4> imageQuadrant;
};

constexpr std::array<int, 4> kUpright{0, 1, 2, 3};
// The image's bottom edge on the right: a quarter turn anticlockwise.
constexpr std::array<int, 4> kQuarterTurn{2, 0, 3, 1};

class Views : public Render, public ::testing::WithParamInterface<ViewCase> {};

// One opaque pass, so the front face alone is seen. A bottom-up image stands
// upright on each of the six faces turned to the front about one axis; turned
// about two, which face comes to the front depends on the order in which the
// rotations are applied: about z first, then y, then x.
TEST_P(Views, FrontFaceAndItsOrientation) {
    const ViewCase& c = GetParam();
    startWith(std::string("view-") + c.name, [](const std::string& dir) {
        for (int face = 0; face < 6; ++face)
            writeFile(dir + "/" + faceFileName(face + 1), quadrantImage(face));
    });
    keyboard('t', 0, 0);
    rotation = c.rotation;
    drawAndRead();
    const int offsets[4][2] = {{-110, -110}, {110, -110}, {-110, 110}, {110, 110}};
    for (int q = 0; q < 4; ++q)
        EXPECT_TRUE(isNear(at(320 + offsets[q][0], 320 + offsets[q][1]),
                           quadrantColour(c.frontFace, c.imageQuadrant[static_cast<std::size_t>(q)])))
            << "screen quadrant " << q;
}

INSTANTIATE_TEST_SUITE_P(
    Turns, Views,
    ::testing::Values(ViewCase{"Front", {0, 0, 0}, 0, kUpright}, ViewCase{"Back", {0, 180, 0}, 1, kUpright},
                      ViewCase{"Left", {0, 90, 0}, 2, kUpright}, ViewCase{"Right", {0, -90, 0}, 3, kUpright},
                      ViewCase{"Top", {90, 0, 0}, 4, kUpright}, ViewCase{"Bottom", {-90, 0, 0}, 5, kUpright},
                      // z, y, x in that order; any other order shows the left or the top face.
                      ViewCase{"XThenY", {90, 90, 0}, 4, kQuarterTurn},
                      ViewCase{"XThenZ", {90, 0, 90}, 3, kQuarterTurn},
                      ViewCase{"YThenZ", {0, 90, 90}, 4, kQuarterTurn}),
    [](const ::testing::TestParamInfo<ViewCase>& info) { return info.param.name; });

} // namespace
