// The built program as a user runs it: started in a folder of face images, in
// a real window on the X display, driven with xdotool, watched through its
// standard output, its window's pixels and its exit status.
// gtest first: Xlib defines macros (None, Bool) that its headers use as names.
#include <gtest/gtest.h>

#include "XWindow.h"
#include "support/TgaBytes.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

using Rgb = std::array<int, 3>;
using Clock = std::chrono::steady_clock;

const char kHelp[] = "T             - Turns off transparency\n"
                     "Mouse Buttons - Rotate\n"
                     "Q             - Quits\n";

// Same faces as the frame tests: alpha 128, front red, back blue.
constexpr int kAlpha = 128;
constexpr double kA = kAlpha / 255.0;
const Rgb kFaceColour[6] = {{255, 0, 0}, {0, 0, 255}, {0, 160, 0}, {0, 100, 0}, {90, 90, 90}, {40, 40, 40}};
const Rgb kBlack{0, 0, 0};

Rgb over(const Rgb& near, const Rgb& far) { // two passes over black
    Rgb out{};
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<int>(std::lround(near[i] * kA + far[i] * (1 - kA) * kA));
    return out;
}
Rgb scaled(const Rgb& c, double f) {
    return {static_cast<int>(std::lround(c[0] * f)), static_cast<int>(std::lround(c[1] * f)),
            static_cast<int>(std::lround(c[2] * f))};
}

bool near(const Rgb& a, const Rgb& b, int tolerance = 4) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

std::string show(const Rgb& c) {
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

// Runs a command to its end; its exit status.
int run(const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string makeFaces(const std::string& name, bool withBadFaces) {
    const std::string dir = scratchSubdir(name);
    for (int i = 0; i < 6; ++i) {
        const Rgb& c = kFaceColour[i];
        writeScratch(name + "/face" + std::to_string(i + 1) + ".tga",
                     tgaSolid(4, 4, 32, static_cast<unsigned char>(c[0]), static_cast<unsigned char>(c[1]),
                              static_cast<unsigned char>(c[2]), kAlpha));
    }
    if (withBadFaces) {
        std::remove((dir + "/face3.tga").c_str());
        writeScratch(name + "/face5.tga", tgaSolid(300, 300, 24, 1, 2, 3, 0));
    }
    return dir;
}

class Demo {
public:
    explicit Demo(const std::string& dir) {
        display_ = XOpenDisplay(nullptr);
        int out[2];
        if (display_ == nullptr || pipe(out) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            if (chdir(dir.c_str()) == 0)
                execl(ORVALIS_DEMO, ORVALIS_DEMO, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        output_ = out[0];
        fcntl(output_, F_SETFL, O_NONBLOCK);
    }

    ~Demo() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0)
            close(output_);
        if (display_ != nullptr)
            XCloseDisplay(display_);
    }

    // Standard output until it ends with the help text, or 10 s have passed.
    std::string waitForHelp() {
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < end && out_.find("Q             - Quits\n") == std::string::npos) {
            pollfd p{output_, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char buffer[512];
                const ssize_t n = read(output_, buffer, sizeof buffer);
                if (n > 0)
                    out_.append(buffer, static_cast<std::size_t>(n));
            }
        }
        return out_;
    }

    bool waitForWindow() {
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (window_ == 0 && Clock::now() < end) {
            window_ = findWindowByTitle(display_, "Orvalis Demo");
            if (window_ == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return window_ != 0;
    }

    Window window() const { return window_; }
    Display* display() const { return display_; }
    std::string id() const { return std::to_string(window_); }

    int xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        return run(args);
    }
    void focus() { ASSERT_EQ(xdotool({"windowfocus", "--sync", id()}), 0); }
    void key(const std::string& name) { ASSERT_EQ(xdotool({"key", "--clearmodifiers", name}), 0); }

    Rgb pixel(int x, int y) {
        WindowShot shot = grabWindow(display_, window_);
        if (shot.rgb.empty())
            return {-1, -1, -1};
        const std::uint8_t* p = shot.at(x, y);
        return {p[0], p[1], p[2]};
    }

    // Polls the window until pixel (x, y) is near `want`, for up to 5 s.
    ::testing::AssertionResult shows(int x, int y, const Rgb& want, int tolerance = 4) {
        const auto end = Clock::now() + std::chrono::seconds(5);
        Rgb got{};
        do {
            got = pixel(x, y);
            if (near(got, want, tolerance))
                return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (Clock::now() < end);
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << show(got) << ", want "
                                             << show(want);
    }

    // Waits up to 5 s for the process to end; its exit status, or -1.
    int waitForExit() {
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

private:
    Display* display_ = nullptr;
    pid_t pid_ = -1;
    int output_ = -1;
    std::string out_;
    Window window_ = 0;
    bool exited_ = false;
};

constexpr int kCx = 320, kCy = 320;

TEST(EndToEnd, KeysAndMouseDriveThePicture) {
    Demo demo(makeFaces("e2e-valid", false));
    EXPECT_EQ(demo.waitForHelp(), kHelp);
    ASSERT_TRUE(demo.waitForWindow());
    EXPECT_EQ(windowTitle(demo.display(), demo.window()), "Orvalis Demo");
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
    EXPECT_TRUE(demo.shows(kCx, kCy, scaled(front, kA)));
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
    Demo demo(makeFaces(std::string("e2e-quit-") + GetParam().name, true));
    EXPECT_EQ(demo.waitForHelp(), std::string("Could not load face3.tga!!\n"
                                              "Could not load face5.tga!!\n") +
                                      kHelp);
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
