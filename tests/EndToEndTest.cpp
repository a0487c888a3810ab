// The built program as a user runs it: started in a folder of face images, in
// a real window on the X display, driven with xdotool, watched through its
// standard output, its window's pixels and its exit status.
// gtest first: Xlib defines macros (None, Bool) that its headers use as names.
#include <gtest/gtest.h>

#include "ViewerText.h"
#include "support/DemoProcess.h"

#include <chrono>
#include <string>
#include <thread>

namespace {

constexpr int kCx = 320, kCy = 320;

TEST(EndToEnd, KeysAndMouseDriveThePicture) {
    DemoProcess demo(makeFaces("e2e-valid", false));
    EXPECT_EQ(demo.waitForHelp(), kHelpText);
    ASSERT_TRUE(demo.waitForWindow());
    EXPECT_EQ(windowName(demo.display(), demo.window()), kWindowTitle);
    int w = 0, h = 0;
    ASSERT_TRUE(windowSize(demo.display(), demo.window(), &w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 640);
    demo.focus();

    const Rgb front = kFaceColour[0], back = kFaceColour[1];
    const Rgb twoPasses = over(front, back);
    EXPECT_TRUE(demo.shows(kCx, kCy, twoPasses));
    // 200 pixels right is still on the front face, but in perspective the far
    // face behind it there is the right face, not the smaller back face.
    const Rgb frontOverRight = over(front, kFaceColour[3]);
    EXPECT_TRUE(demo.shows(kCx + 200, kCy, frontOverRight));
    EXPECT_TRUE(demo.shows(kCx + 245, kCy, kBlack, 0)); // just outside it

    demo.key("t"); // blending off: one opaque pass
    EXPECT_TRUE(demo.shows(kCx, kCy, front));
    demo.key("t");
    EXPECT_TRUE(demo.shows(kCx, kCy, twoPasses));

    demo.key("f"); // clockwise front faces: the far faces lose the depth test
    EXPECT_TRUE(demo.shows(kCx, kCy, scaled(front, kFaceOpacity)));
    demo.key("f");
    EXPECT_TRUE(demo.shows(kCx, kCy, twoPasses));

    demo.key("p"); // orthographic: the face spans 160 pixels each way
    EXPECT_TRUE(demo.shows(kCx + 200, kCy, kBlack, 0));
    EXPECT_TRUE(demo.shows(kCx + 150, kCy, twoPasses));
    demo.key("p");
    EXPECT_TRUE(demo.shows(kCx + 200, kCy, frontOverRight));

    for (int i = 0; i < 3; ++i)
        demo.key("z"); // 1.0125^3 larger: the edge moves out past 245
    EXPECT_TRUE(demo.shows(kCx + 245, kCy, frontOverRight));
    for (int i = 0; i < 3; ++i)
        demo.key("x");
    EXPECT_TRUE(demo.shows(kCx + 245, kCy, kBlack, 0));

    demo.key("F"); // upper case: no command
    demo.key("P");
    EXPECT_TRUE(demo.shows(kCx + 200, kCy, frontOverRight));

    // 450 pixels right turns 90 degrees about y: the left face comes to the
    // front, the right face behind it.
    const std::string id = demo.id();
    ASSERT_EQ(demo.xdotool({"mousemove", "--window", id, "320", "320", "mousedown", "1", "mousemove", "--window", id,
                            "770", "320", "mouseup", "1"}),
              0);
    EXPECT_TRUE(demo.shows(kCx, kCy, over(kFaceColour[2], kFaceColour[3])));

    ASSERT_EQ(demo.xdotool({"mousemove", "--window", id, "320", "320", "click", "2"}), 0); // middle: reset
    EXPECT_TRUE(demo.shows(kCx, kCy, twoPasses));

    // A small turn, then the spin: the picture keeps changing by itself.
    ASSERT_EQ(demo.xdotool({"mousedown", "1", "mousemove", "--window", id, "370", "340", "mouseup", "1"}), 0);
    demo.key("space");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const WindowShot before = grabWindow(demo.display(), demo.window());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const WindowShot after = grabWindow(demo.display(), demo.window());
    EXPECT_NE(before.rgb, after.rgb);
    demo.key("space");

    demo.key("q");
    EXPECT_EQ(demo.waitForExit(), 1);
}

struct QuitCase {
    const char* name;
    const char* key;
};

class QuitKeys : public ::testing::TestWithParam<QuitCase> {};

TEST_P(QuitKeys, ReportBadFacesThenQuitWithStatusOne) {
    DemoProcess demo(makeFaces(std::string("e2e-quit-") + GetParam().name, true));
    EXPECT_EQ(demo.waitForHelp(), loadFailureLine(3) + loadFailureLine(5) + kHelpText);
    ASSERT_TRUE(demo.waitForWindow());
    demo.focus();
    // face1 loaded: the picture is up before the key goes in.
    EXPECT_TRUE(demo.shows(kCx, kCy, over(kFaceColour[0], kFaceColour[1])));
    demo.key(GetParam().key);
    EXPECT_EQ(demo.waitForExit(), 1);
}

INSTANTIATE_TEST_SUITE_P(Keys, QuitKeys,
                         ::testing::Values(QuitCase{"Escape", "Escape"}, QuitCase{"LowerQ", "q"},
                                           QuitCase{"UpperQ", "Q"}),
                         [](const ::testing::TestParamInfo<QuitCase>& info) { return info.param.name; });

} // namespace
