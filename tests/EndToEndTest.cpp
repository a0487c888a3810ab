// The built program as a user runs it: started in a folder of face images, in
// a real window on the X display, driven with xdotool, watched through its
// standard output, its window's pixels and its exit status.
// gtest first: Xlib defines macros (None, Bool) that its headers use as names.
#include <gtest/gtest.h>

#include "TgaBytes.h"
#include "ViewerText.h"
#include "support/DemoProcess.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kCx = 320, kCy = 320;

TEST(EndToEnd, KeysAndMouseDriveThePicture) {
    DemoProcess demo(makeFaces("e2e-valid", false));
    EXPECT_EQ(demo.waitForHelp(), kHelpText);
    EXPECT_EQ(demo.errors(), ""); // every face loads, and upright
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
    // The turn drawn and the picture still: then the spin must move it.
    WindowShot before = grabWindow(demo.display(), demo.window());
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        WindowShot now = grabWindow(demo.display(), demo.window());
        if (now.rgb == before.rgb)
            break;
        before = std::move(now);
    }
    demo.key("space");
    bool changed = false;
    for (int i = 0; i < 100 && !changed; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        changed = grabWindow(demo.display(), demo.window()).rgb != before.rgb;
    }
    EXPECT_TRUE(changed) << "the spin did not change the picture in 5 s";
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

// Closing the window through the window manager is not quitting: status 0.
TEST(EndToEnd, ClosingTheWindowEndsWithStatusZero) {
    DemoProcess demo(makeFaces("e2e-close", false));
    demo.waitForHelp();
    ASSERT_TRUE(demo.waitForWindow());
    EXPECT_TRUE(demo.shows(kCx, kCy, over(kFaceColour[0], kFaceColour[1])));
    demo.closeAsWindowManager();
    EXPECT_EQ(demo.waitForExit(), 0);
}

// Each way a person's own image can be refused, as face2.tga among good
// faces: standard output as ever, and one line on standard error that names
// the file, the cause with its numbers, and the fix.
struct ReasonCase {
    const char* name;
    std::function<void(const std::string& face)> make; // puts the image at this path
    bool refused;                                        // else it loads, with a warning
    std::vector<std::string> says;                       // parts of the line
};

void write(const std::string& path, const Bytes& bytes) { ASSERT_TRUE(writeFile(path, bytes)); }

// A file that opens with a format's signature, then 64 bytes of nothing.
Bytes picture(Bytes signature) {
    signature.resize(signature.size() + 64, 0);
    return signature;
}

std::vector<ReasonCase> reasonCases() {
    const Bytes good = tgaSolid(4, 4, 32, 0, 0, 255, kFaceAlpha);
    return {
        {"Missing", [](const std::string& f) { std::remove(f.c_str()); }, true,
         {"face2.tga: not found (No such file or directory)", "put it in @DIR@, the folder the viewer starts in"}},
        {"OtherCase",
         [](const std::string& f) { std::rename(f.c_str(), (f.substr(0, f.size() - 9) + "Face2.TGA").c_str()); },
         true, {"face2.tga: not found, but Face2.TGA is there", "case-sensitive", "rename it to face2.tga"}},
        {"Folder",
         [](const std::string& f) {
             std::remove(f.c_str());
             mkdir(f.c_str(), 0755);
         },
         true, {"face2.tga: is a folder"}},
        {"RunLength", [](const std::string& f) { write(f, tgaFile(tgaHeader(10, 4, 4, 24), Bytes(48, 1))); }, true,
         {"face2.tga: run-length encoded (image type 10)", "-compress None", "\"RLE compression\""}},
        {"ColourMapped", [](const std::string& f) { write(f, tgaFile(tgaHeader(1, 4, 4, 8, 0, 1), Bytes(16, 1))); },
         true, {"face2.tga: colour-mapped (image type 1, colour-map type 1)", "-type TrueColorAlpha"}},
        {"OtherType", [](const std::string& f) { write(f, tgaFile(tgaHeader(32, 4, 4, 24), Bytes(48, 1))); }, true,
         {"face2.tga: image type 32", "2, true colour, and 3, grey-scale"}},
        {"SixteenBit", [](const std::string& f) { write(f, tgaFile(tgaHeader(2, 4, 4, 16), Bytes(32, 1))); }, true,
         {"face2.tga: has 16 bits per pixel", "8, 24 or 32", "-type TrueColorAlpha"}},
        {"NotAPowerOfTwo", [](const std::string& f) { write(f, tgaSolid(300, 200, 24, 1, 2, 3, 0)); }, true,
         {"face2.tga: is 300 x 200 pixels", "power of two from 1 to 512", "-resize 256x256!"}},
        {"ShorterThanItsHeader", [good](const std::string& f) { write(f, truncated(good, 10)); }, true,
         {"face2.tga: is 10 bytes long, shorter than the 18-byte TGA header"}},
        {"Empty", [](const std::string& f) { write(f, Bytes{}); }, true,
         {"face2.tga: is 0 bytes long, shorter than the 18-byte TGA header"}},
        {"CutShort", [good](const std::string& f) { write(f, truncated(good, 50)); }, true,
         {"face2.tga: is 50 bytes long, but its header promises 82 (4 x 4 pixels at 32 bits)"}},
        // Pictures of other formats saved under the face's name, by the first
        // bytes of their format.
        {"Png", [](const std::string& f) { write(f, picture({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'})); }, true,
         {"face2.tga: is a PNG picture, not a TGA image", "bash scripts/make-faces.sh DIR face2.tga"}},
        {"Jpeg", [](const std::string& f) { write(f, picture({0xff, 0xd8, 0xff, 0xe0})); }, true,
         {"face2.tga: is a JPEG picture, not a TGA image", "reads only uncompressed TGA"}},
        {"Gif", [](const std::string& f) { write(f, picture({'G', 'I', 'F', '8', '9', 'a'})); }, true,
         {"face2.tga: is a GIF picture, not a TGA image"}},
        {"WebP", [](const std::string& f) { write(f, picture({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'})); },
         true, {"face2.tga: is a WebP picture, not a TGA image"}},
        {"Bmp", [](const std::string& f) { write(f, picture({'B', 'M'})); }, true,
         {"face2.tga: is a BMP picture, not a TGA image"}},
        {"TopRowFirst",
         [](const std::string& f) {
             write(f, tgaFile(tgaHeader(2, 1, 1, 32, 0, 0, kTgaTopRowFirst | 8), {255, 0, 0, kFaceAlpha}));
         },
         false, {"face2.tga: warning: stored top row first", "upside down", "-flip"}},
    };
}

class Reasons : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(Reasons, OneLineWithCauseAndFix) {
    const ReasonCase& c = GetParam();
    const std::string dir = makeFaces(std::string("reason-") + c.name, false);
    c.make(dir + "/" + faceFileName(2));
    DemoProcess demo(dir);
    EXPECT_EQ(demo.waitForHelp(), (c.refused ? loadFailureLine(2) : std::string()) + kHelpText);
    const std::string line = demo.errors();
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line; // one line
    for (std::string part : c.says) {
        if (const std::size_t at = part.find("@DIR@"); at != std::string::npos)
            part.replace(at, 5, dir);
        EXPECT_NE(line.find(part), std::string::npos) << "\"" << part << "\" not in: " << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Faces, Reasons, ::testing::ValuesIn(reasonCases()),
                         [](const ::testing::TestParamInfo<ReasonCase>& info) { return info.param.name; });

} // namespace
