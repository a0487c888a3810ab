// Keyboard, mouse, motion and idle on a real window: the state each event
// changes, the GL state a key switches, the redisplay each one requests (seen
// as a display call when the window's events are next handled), and whether
// the spin runs, seen in the toolkit's own main loop.
#include "TgaBytes.h"
#include "Viewer.h"
#include "support/GlWindow.h"
#include "support/ViewerState.h"

#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

namespace {

void noDisplay() {}

class Input : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        openTestWindow();
        countDisplays(noDisplay);
        noImages = new std::string(scratchSubdir("no-images"));
    }
    static void TearDownTestSuite() { delete noImages; }
    // As start-up leaves it; init's load messages are of no interest here.
    void SetUp() override {
        startViewerIn(*noImages);
        displaysSinceLastCheck();
    }
    static std::string* noImages;
};

std::string* Input::noImages = nullptr;

// What a key may change, gathered to compare whole before and after.
struct Snapshot {
    int transparencyOn, orthographicOn, clockwiseFront, spinOn;
    float objectScale;
    bool blend;
    GLint frontFace;
    float projection0; // 1/3 orthographic, about 1.73 perspective

    static Snapshot take() {
        Snapshot s{::transparencyOn, ::orthographicOn, ::clockwiseFront, ::spinOn, ::objectScale, false, 0, 0};
        s.blend = glIsEnabled(GL_BLEND) == GL_TRUE;
        glGetIntegerv(GL_FRONT_FACE, &s.frontFace);
        float m[16];
        glGetFloatv(GL_PROJECTION_MATRIX, m);
        s.projection0 = m[0];
        return s;
    }
};

void expectSame(const Snapshot& got, const Snapshot& want) {
    EXPECT_EQ(got.transparencyOn, want.transparencyOn);
    EXPECT_EQ(got.orthographicOn, want.orthographicOn);
    EXPECT_EQ(got.clockwiseFront, want.clockwiseFront);
    EXPECT_EQ(got.spinOn, want.spinOn);
    EXPECT_FLOAT_EQ(got.objectScale, want.objectScale);
    EXPECT_EQ(got.blend, want.blend);
    EXPECT_EQ(got.frontFace, want.frontFace);
    EXPECT_NEAR(got.projection0, want.projection0, 1e-5);
}

struct KeyCase {
    const char* name;
    unsigned char key;
    std::function<void(Snapshot&)> change; // from the start-up state
};

const float kPerspective0 = static_cast<float>(1.0 / std::tan(M_PI / 6));

std::vector<KeyCase> keyCases() {
    auto none = [](Snapshot&) {};
    return {
        {"Space", ' ', [](Snapshot& s) { s.spinOn = 1; }},
        {"UpperT", 'T', [](Snapshot& s) { s.transparencyOn = 0, s.blend = false; }},
        {"LowerT", 't', [](Snapshot& s) { s.transparencyOn = 0, s.blend = false; }},
        {"LowerF", 'f', [](Snapshot& s) { s.clockwiseFront = 1, s.frontFace = GL_CW; }},
        {"LowerP", 'p', [](Snapshot& s) { s.orthographicOn = 1, s.projection0 = 1.0f / 3.0f; }},
        // One zoom key press shrinks or grows the cube by 1.0125.
        {"LowerX", 'x', [](Snapshot& s) { s.objectScale = static_cast<float>(s.objectScale / 1.0125); }},
        {"LowerZ", 'z', [](Snapshot& s) { s.objectScale = static_cast<float>(s.objectScale * 1.0125); }},
        {"UpperF", 'F', none},
        {"UpperP", 'P', none},
        {"UpperX", 'X', none},
        {"UpperZ", 'Z', none},
        {"LowerA", 'a', none},
        {"Nul", 0, none},
        {"Code26", 26, none},
        {"Code123", 123, none},
        {"Code255", 255, none},
    };
}

class KeyTable : public Input, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTable, ChangesStateAndRequestsRedisplay) {
    const KeyCase& c = GetParam();
    Snapshot want = Snapshot::take();
    ASSERT_FLOAT_EQ(want.projection0, kPerspective0);
    c.change(want);
    keyboard(c.key, 10, 20);
    expectSame(Snapshot::take(), want);
    EXPECT_EQ(displaysSinceLastCheck(), 1);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTable, ::testing::ValuesIn(keyCases()),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST_F(Input, EachSwitchReturnsOnTheSecondPress) {
    const Snapshot start = Snapshot::take();
    for (unsigned char key : {'t', 'T', 'f', 'p', ' '}) {
        keyboard(key, 0, 0);
        keyboard(key, 0, 0);
    }
    expectSame(Snapshot::take(), start);
}

TEST_F(Input, TenZoomsInAndOutComeBack) {
    for (int i = 0; i < 10; ++i)
        keyboard('z', 0, 0);
    EXPECT_NEAR(objectScale, 0.75 * std::pow(1.0125, 10), 1e-5);
    for (int i = 0; i < 10; ++i)
        keyboard('x', 0, 0);
    EXPECT_NEAR(objectScale, 0.75f, 1e-6);
}

TEST_F(Input, ProjectionKeyUsesTheLastAcceptedSize) {
    reshape(800, 400);
    reshape(300, 0);
    keyboard('p', 0, 0);
    keyboard('p', 0, 0);
    float m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_NEAR(m[0], kPerspective0 / 2, 1e-5);
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    EXPECT_EQ(v[2], 800);
    EXPECT_EQ(v[3], 400);
}

class QuitKeys : public Input, public ::testing::WithParamInterface<unsigned char> {};

TEST_P(QuitKeys, EndTheProcessWithStatusOne) {
    // The child re-runs this test from the start rather than sharing this
    // process's X connection through a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const unsigned char key = GetParam();
    EXPECT_EXIT(keyboard(key, 0, 0), ::testing::ExitedWithCode(1), "");
}

INSTANTIATE_TEST_SUITE_P(Keys, QuitKeys, ::testing::Values(27, 'q', 'Q'),
                         [](const ::testing::TestParamInfo<unsigned char>& info) {
                             return "Code" + std::to_string(info.param);
                         });

TEST_F(Input, DragTurnsAFifthOfADegreePerPixel) {
    mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
    EXPECT_EQ(displaysSinceLastCheck(), 1);
    motion(105, 100); // right: +1 about y
    EXPECT_FLOAT_EQ(rotation[1], 1.0f);
    EXPECT_FLOAT_EQ(rotation[0], 0.0f);
    motion(105, 110); // down: +2 about x
    EXPECT_FLOAT_EQ(rotation[0], 2.0f);
    motion(102, 109); // left and up
    EXPECT_FLOAT_EQ(rotation[1], 0.4f);
    EXPECT_FLOAT_EQ(rotation[0], 1.8f);
    EXPECT_EQ(rotation[2], 0.0f);
    EXPECT_EQ(lastMouseX, 102);
    EXPECT_EQ(lastMouseY, 109);
    EXPECT_EQ(displaysSinceLastCheck(), 1); // requests are merged into one frame
    mouse(GLUT_LEFT_BUTTON, GLUT_UP, 102, 109);
    EXPECT_EQ(dragState, -1);
    motion(200, 200); // no drag: nothing turns, yet a redisplay is asked for
    EXPECT_FLOAT_EQ(rotation[1], 0.4f);
    EXPECT_EQ(lastMouseX, 102);
    EXPECT_EQ(displaysSinceLastCheck(), 1);
}

// Until the first left release, any button's drag turns the cube, measured
// from the last recorded position: (0, 0) when nothing was recorded yet.
TEST_F(Input, OtherButtonsTurnOnlyBeforeTheFirstRelease) {
    mouse(GLUT_RIGHT_BUTTON, GLUT_DOWN, 50, 50);
    EXPECT_EQ(dragState, 0);
    motion(10, 5);
    EXPECT_FLOAT_EQ(rotation[1], 2.0f);
    EXPECT_FLOAT_EQ(rotation[0], 1.0f);
    mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 10, 5);
    mouse(GLUT_LEFT_BUTTON, GLUT_UP, 10, 5);
    mouse(GLUT_RIGHT_BUTTON, GLUT_DOWN, 10, 5);
    motion(60, 60);
    EXPECT_FLOAT_EQ(rotation[1], 2.0f);
    EXPECT_FLOAT_EQ(rotation[0], 1.0f);
}

TEST_F(Input, MiddleClickResetsXAndYOnly) {
    rotation = Vec3(30.0f, -40.0f, 50.0f);
    lastMouseX = 7;
    dragState = -1;
    mouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 300, 300);
    EXPECT_EQ(rotation[0], 0.0f);
    EXPECT_EQ(rotation[1], 0.0f);
    EXPECT_EQ(rotation[2], 50.0f);
    EXPECT_EQ(lastMouseX, 7);
    EXPECT_EQ(dragState, -1);
    EXPECT_EQ(displaysSinceLastCheck(), 1);
}

TEST_F(Input, OtherButtonEventsChangeNothing) {
    rotation = Vec3(30.0f, -40.0f, 50.0f);
    spinOn = 1;
    for (const auto& [button, state] : {std::pair{GLUT_RIGHT_BUTTON, GLUT_DOWN}, std::pair{GLUT_RIGHT_BUTTON, GLUT_UP},
                                        std::pair{GLUT_MIDDLE_BUTTON, GLUT_UP}, std::pair{3, GLUT_DOWN}}) {
        mouse(button, state, 1, 2);
        EXPECT_EQ(displaysSinceLastCheck(), 1);
    }
    EXPECT_EQ(rotation[0], 30.0f);
    EXPECT_EQ(rotation[1], -40.0f);
    EXPECT_EQ(lastMouseX, 0);
    EXPECT_EQ(dragState, 0);
}

struct WrapCase {
    const char* name;
    float angle;
    float expected;
};

const float kInf = std::numeric_limits<float>::infinity();

class WrapTable : public Input, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WrapTable, LeftPressWrapsXAndY) {
    const WrapCase& c = GetParam();
    rotation = Vec3(c.angle, -c.angle, c.angle);
    mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 0, 0);
    EXPECT_EQ(rotation[0], c.expected);
    EXPECT_EQ(rotation[1], -c.expected);
    EXPECT_GT(rotation[0], -360.0f);
    EXPECT_LT(rotation[0], 360.0f);
    if (std::isnan(c.angle))
        EXPECT_TRUE(std::isnan(rotation[2]));
    else
        EXPECT_EQ(rotation[2], c.angle); // z is never wrapped
}

// Large angles: 2^31 = 5965232 * 360 + 128; 2^40 = 3054198966 * 360 + 16;
// 2^100 leaves 16 as well; the largest float, 2^104 (2^24 - 1), is a whole
// number of turns.
INSTANTIATE_TEST_SUITE_P(Angles, WrapTable,
                         ::testing::Values(WrapCase{"Zero", 0.0f, 0.0f}, WrapCase{"Above720", 725.5f, 5.5f},
                                           WrapCase{"Below720", -725.5f, -5.5f},
                                           WrapCase{"JustUnderATurn", 359.9f, 359.9f},
                                           WrapCase{"WholeTurn", 360.0f, 0.0f},
                                           WrapCase{"TwoTo31", 2147483648.0f, 128.0f},
                                           WrapCase{"TwoTo40", 1099511627776.0f, 16.0f},
                                           WrapCase{"TwoTo100", 1267650600228229401496703205376.0f, 16.0f},
                                           WrapCase{"LargestFloat", FLT_MAX, 0.0f},
                                           WrapCase{"Infinity", kInf, 0.0f},
                                           WrapCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), 0.0f}),
                         [](const ::testing::TestParamInfo<WrapCase>& info) { return info.param.name; });

TEST_F(Input, IdleGrowsEveryAngleByAThousandth) {
    rotation = Vec3(1.0f, -2.0f, 1000.0f);
    idle();
    EXPECT_FLOAT_EQ(rotation[0], 1.001f);
    EXPECT_FLOAT_EQ(rotation[1], -2.002f);
    EXPECT_FLOAT_EQ(rotation[2], 1001.0f);
    EXPECT_EQ(displaysSinceLastCheck(), 1);
}

// A press at 725.5 leaves 5.5, so the spin then advances 0.0055 per step.
TEST_F(Input, PressWrapsTheAngleTheSpinGrows) {
    keyboard(' ', 0, 0);
    rotation[0] = 725.5f;
    mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 0, 0);
    mouse(GLUT_LEFT_BUTTON, GLUT_UP, 0, 0);
    idle();
    EXPECT_FLOAT_EQ(rotation[0], 5.5055f);
}

// Whether the spin runs is seen where it matters: in the toolkit's main loop,
// which calls the idle callback while one is registered. The loop never
// returns, so it runs in a child process (a death test) over a list of steps.
struct SpinStep {
    const char* what;
    std::function<void()> act;
    bool spins; // the angles must grow in the 100 ms after the step, or stay still
};

std::vector<SpinStep> spinSteps;
std::size_t spinStep = 0;

void beginSpinStep(int) {
    const SpinStep& step = spinSteps[spinStep];
    step.act();
    // From one degree, so that growth shows and no run of the loop overflows it.
    rotation = Vec3(1.0f, 1.0f, 1.0f);
    glutTimerFunc(100, [](int) {
        const SpinStep& done = spinSteps[spinStep];
        if ((rotation[0] != 1.0f) != done.spins) {
            std::fprintf(stderr, "after \"%s\" the cube %s\n", done.what, done.spins ? "stood still" : "spun");
            std::exit(2);
        }
        if (++spinStep == spinSteps.size())
            std::exit(0);
        beginSpinStep(0);
    }, 0);
}

[[noreturn]] void runSpinSteps(std::vector<SpinStep> steps) {
    spinSteps = std::move(steps);
    spinStep = 0;
    glutTimerFunc(0, beginSpinStep, 0);
    glutMainLoop();
    std::exit(3);
}

auto key(unsigned char k) {
    return [k] { keyboard(k, 0, 0); };
}
auto button(int which, int state) {
    return [which, state] { mouse(which, state, 0, 0); };
}

TEST_F(Input, SpinPausesForADragAndResumes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runSpinSteps({{"start-up", [] {}, false},
                              {"space", key(' '), true},
                              {"left press", button(GLUT_LEFT_BUTTON, GLUT_DOWN), false},
                              {"drag", [] { motion(30, 40); }, false},
                              {"left release", button(GLUT_LEFT_BUTTON, GLUT_UP), true},
                              {"space again", key(' '), false}}),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(Input, SpaceDuringADragActsAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runSpinSteps({{"left press", button(GLUT_LEFT_BUTTON, GLUT_DOWN), false},
                              {"space while held", key(' '), true},
                              {"space again while held", key(' '), false},
                              {"release with the spin off", button(GLUT_LEFT_BUTTON, GLUT_UP), false},
                              {"space", key(' '), true},
                              {"left press", button(GLUT_LEFT_BUTTON, GLUT_DOWN), false},
                              {"space off while held", key(' '), false},
                              {"space on while held", key(' '), true},
                              {"left release", button(GLUT_LEFT_BUTTON, GLUT_UP), true}}),
                ::testing::ExitedWithCode(0), "");
}

// Only the space key and the left button start or stop the spin; the flag
// alone, set without the key, starts nothing.
TEST_F(Input, OtherButtonsLeaveTheSpinAlone) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runSpinSteps({{"flag set", [] { spinOn = 1; }, false},
                              {"right press", button(GLUT_RIGHT_BUTTON, GLUT_DOWN), false},
                              {"right release", button(GLUT_RIGHT_BUTTON, GLUT_UP), false},
                              {"middle release", button(GLUT_MIDDLE_BUTTON, GLUT_UP), false},
                              {"wheel", button(3, GLUT_DOWN), false}}),
                ::testing::ExitedWithCode(0), "");
}

// A spin left running long enough overflows the angles; a press afterwards
// still leaves finite angles inside a turn.
TEST_F(Input, LongSpinStaysWrappable) {
    rotation = Vec3(1.0f, -1.0f, 0.5f);
    for (int i = 0; i < 100000; ++i)
        idle();
    EXPECT_TRUE(std::isinf(rotation[0]));
    EXPECT_TRUE(std::isinf(rotation[2]));
    mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 0, 0);
    EXPECT_EQ(rotation[0], 0.0f);
    EXPECT_EQ(rotation[1], 0.0f);
}

} // namespace
