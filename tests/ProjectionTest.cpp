// reshape on a real context: the projection matrix and viewport read back from
// GL, and the camera it places.
#include "Viewer.h"
#include "support/GlWindow.h"
#include "support/ViewerState.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>

namespace {

using Matrix = std::array<float, 16>; // column-major, as GL returns it

Matrix projection() {
    Matrix m{};
    glGetFloatv(GL_PROJECTION_MATRIX, m.data());
    return m;
}

std::array<GLint, 4> viewport() {
    std::array<GLint, 4> v{};
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
}

// The matrix a 60-degree perspective with near 0.1 and far 1000 must give
// (the standard perspective matrix of the GLU reference).
Matrix perspective(double aspect) {
    const double f = 1.0 / std::tan(30.0 * M_PI / 180.0);
    const double n = 0.1, fa = 1000.0;
    Matrix m{};
    m[0] = static_cast<float>(f / aspect);
    m[5] = static_cast<float>(f);
    m[10] = static_cast<float>((fa + n) / (n - fa));
    m[11] = -1.0f;
    m[14] = static_cast<float>(2.0 * fa * n / (n - fa));
    return m;
}

// glOrtho with every bound at +-3.
Matrix ortho3() {
    Matrix m{};
    m[0] = m[5] = 1.0f / 3.0f;
    m[10] = -1.0f / 3.0f;
    m[15] = 1.0f;
    return m;
}

Matrix identity() {
    Matrix m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

void expectMatrix(const Matrix& got, const Matrix& want) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5 * (1.0 + std::fabs(want[i]))) << "element " << i;
}

class Projection : public ::testing::Test {
protected:
    static void SetUpTestSuite() { openTestWindow(); }
    void SetUp() override { resetViewerState(); }
};

struct ReshapeCase {
    const char* name;
    int ortho, w, h;
    Matrix expected;
};

class ReshapeTable : public Projection, public ::testing::WithParamInterface<ReshapeCase> {};

TEST_P(ReshapeTable, MatrixViewportAndStoredSize) {
    const ReshapeCase& c = GetParam();
    orthographicOn = c.ortho;
    glMatrixMode(GL_TEXTURE); // reshape must leave the modelview matrix current
    reshape(c.w, c.h);
    expectMatrix(projection(), c.expected);
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, c.w, c.h}));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(windowWidth, c.w);
    EXPECT_EQ(windowHeight, c.h);
}

// With a width of 0 the aspect passed on is 0, which the perspective call
// refuses, leaving the matrix as loaded: the identity.
INSTANTIATE_TEST_SUITE_P(Windows, ReshapeTable,
                         ::testing::Values(ReshapeCase{"PerspectiveSquare", 0, 640, 640, perspective(1.0)},
                                           ReshapeCase{"PerspectiveWide", 0, 800, 400, perspective(2.0)},
                                           ReshapeCase{"PerspectiveZeroWidth", 0, 0, 300, identity()},
                                           ReshapeCase{"OrthographicSquare", 1, 640, 640, ortho3()},
                                           ReshapeCase{"OrthographicIgnoresAspect", 1, 800, 400, ortho3()}),
                         [](const ::testing::TestParamInfo<ReshapeCase>& info) { return info.param.name; });

TEST_F(Projection, ZeroHeightChangesNothing) {
    reshape(800, 400);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    const Matrix before = projection();
    const Vec3 eyeBefore = eye;
    reshape(123, 0);
    expectMatrix(projection(), before);
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 800, 400}));
    EXPECT_EQ(windowWidth, 800);
    EXPECT_EQ(windowHeight, 400);
    EXPECT_EQ(eye.z, eyeBefore.z);
    unsigned char pixel[4] = {0, 0, 0, 0}; // not cleared either
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
}

TEST_F(Projection, CameraThroughOrthographicAndBack) {
    reshape(640, 640);
    EXPECT_EQ(eye.x, 0.0f);
    EXPECT_EQ(eye.y, 0.0f);
    EXPECT_EQ(eye.z, 5.0f); // the start value -5 never reaches a frame
    EXPECT_EQ(target.x, 0.0f);
    EXPECT_EQ(target.y, 0.0f);
    EXPECT_EQ(target.z, 4.0f);

    orthographicOn = 1;
    target = Vec3(7.0f, 7.0f, 7.0f);
    reshape(640, 640);
    EXPECT_EQ(eye.z, 0.0f);
    EXPECT_EQ(target.z, 7.0f); // left alone: unused while orthographic

    orthographicOn = 0;
    reshape(640, 640);
    EXPECT_EQ(eye.z, 5.0f);
    EXPECT_EQ(target.x, 0.0f);
    EXPECT_EQ(target.y, 7.0f); // nothing but the heading places y
    EXPECT_EQ(target.z, 4.0f);
}

TEST_F(Projection, TargetFollowsTheHeading) {
    cameraHeading = static_cast<float>(M_PI / 2);
    reshape(640, 640);
    EXPECT_NEAR(target.x, 1.0f, 1e-6);
    EXPECT_NEAR(target.z, 5.0f, 1e-6);
}

} // namespace
