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
#include <cmath>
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

// Where GL's definitions put corner (x, y, z) of the cube, in window pixels
// (y up): turned `turnX` then `turnY` degrees (the innermost first), scaled
// by 2 x `scale`, and seen from (0, 0, 5) down -z through the 60-degree
// perspective, or through the orthographic box of 3 each way.
std::array<double, 2> projected(double x, double y, double z, double turnX, double turnY, double scale,
                                bool orthographic) {
    const double pi = 3.14159265358979323846, ax = turnX * pi / 180, ay = turnY * pi / 180;
    x *= 2 * scale, y *= 2 * scale, z *= 2 * scale;
    const double x1 = x * std::cos(ay) + z * std::sin(ay), z1 = -x * std::sin(ay) + z * std::cos(ay);
    const double y2 = y * std::cos(ax) - z1 * std::sin(ax), z2 = y * std::sin(ax) + z1 * std::cos(ax);
    double nx = x1 / 3, ny = y2 / 3;
    if (!orthographic) {
        const double f = 1 / std::tan(pi / 6);
        nx = f * x1 / (5 - z2), ny = f * y2 / (5 - z2);
    }
    return {(nx + 1) * 320, (ny + 1) * 320};
}

// What the frame hands to the rasterizer, from GL's feedback mode: every
// corner of every face that survives culling, in window pixels. Each of the
// six faces goes through once, in one pass or the other, so the corners are
// the cube's eight, each three times over at least (more where a face goes
// as two triangles), and nothing else: a corner out of place, a turn in the
// wrong order or direction, or the camera, the perspective, the box or the
// scale off, each puts a point where no corner of the cube is.
TEST_F(Render, CornersWhereGlPutsThem) {
    const struct {
        const char* name;
        double turnX, turnY, scale;
        bool orthographic;
    } cases[] = {{"perspective", 20, 30, 0.6, false}, {"orthographic", -15, -25, 0.75 * std::pow(1.0125, 8), true}};
    for (const auto& c : cases) {
        startWith(std::string("corners-") + c.name);
        if (c.orthographic)
            keyboard('p', 0, 0);
        for (int i = 0; i < 8 && c.orthographic; ++i)
            keyboard('z', 0, 0);
        if (!c.orthographic)
            objectScale = static_cast<float>(c.scale);
        rotation = Vec3{static_cast<float>(c.turnX), static_cast<float>(c.turnY), 0};
        std::vector<GLfloat> feedback(4096);
        glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_2D, feedback.data());
        glRenderMode(GL_FEEDBACK);
        drawFrame();
        const GLint used = glRenderMode(GL_RENDER);
        ASSERT_GT(used, 0) << c.name;
        std::array<std::array<double, 2>, 8> corners;
        for (int i = 0; i < 8; ++i)
            corners[static_cast<std::size_t>(i)] =
                projected(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1, c.turnX, c.turnY, c.scale, c.orthographic);
        std::array<int, 8> seen{};
        int points = 0;
        for (GLint i = 0; i < used;) {
            ASSERT_EQ(feedback[static_cast<std::size_t>(i)], static_cast<GLfloat>(GL_POLYGON_TOKEN)) << c.name;
            const int n = static_cast<int>(feedback[static_cast<std::size_t>(i) + 1]);
            for (int k = 0; k < n; ++k, ++points) {
                const double x = feedback[static_cast<std::size_t>(i) + 2 + 2 * k];
                const double y = feedback[static_cast<std::size_t>(i) + 3 + 2 * k];
                int match = -1;
                for (int j = 0; j < 8; ++j)
                    if (std::abs(x - corners[static_cast<std::size_t>(j)][0]) < 0.5 &&
                        std::abs(y - corners[static_cast<std::size_t>(j)][1]) < 0.5)
                        match = j;
                EXPECT_GE(match, 0) << c.name << ": (" << x << ", " << y << ") is no corner of the cube";
                if (match >= 0)
                    ++seen[static_cast<std::size_t>(match)];
            }
            i += 2 + 2 * n;
        }
        EXPECT_GE(points, 24) << c.name;
        for (int j = 0; j < 8; ++j)
            EXPECT_GE(seen[static_cast<std::size_t>(j)], 3) << c.name << ": corner " << j;
    }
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
