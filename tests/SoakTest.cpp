// A storm of random input at the real program for a bounded time: every key
// but the quit keys, every mouse button, drags, and window sizes down to 1 x 1.
// Afterwards it must still answer (a key changes the picture, "q" ends it with
// status 1) and hold no more memory than a small margin above what it held
// after start-up. The storm starts the same every run (a fixed seed), but how
// far it gets depends on the machine's speed: its length is
// ORVALIS_SOAK_SECONDS, 20 by default.
// X cannot make a window 0 pixels high; the frame tests drive a height of 0
// through reshape itself.
#include <gtest/gtest.h>

#include "support/DemoProcess.h"
#include "support/Sanitizers.h"

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Keys the program reacts to, keys it ignores, and never a quit key.
const char* const kKeys[] = {"t", "T", "f", "p", "z", "x", "space", "F", "P", "X", "Z", "a", "1", "Return", "Tab"};
// Sizes a window may be given, down to one pixel.
const int kSides[] = {1, 2, 17, 160, 333, 640, 800};

// One batch of random actions as one xdotool command line.
std::vector<std::string> batch(std::mt19937& random, const std::string& window) {
    std::vector<std::string> out;
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto coordinate = [&] { return std::to_string(pick(720)); }; // beyond the window too
    for (int i = 0; i < 12; ++i) {
        switch (pick(6)) {
        case 0:
        case 1:
            out.insert(out.end(), {"key", kKeys[pick(static_cast<int>(std::size(kKeys)))]});
            break;
        case 2: // a drag with any button
        {
            const std::string button = std::to_string(1 + pick(3));
            out.insert(out.end(), {"mousemove", "--window", window, coordinate(), coordinate(), "mousedown", button});
            for (int step = 0; step < 3; ++step)
                out.insert(out.end(), {"mousemove", "--window", window, coordinate(), coordinate()});
            out.insert(out.end(), {"mouseup", button});
            break;
        }
        case 3:
            out.insert(out.end(), {"click", std::to_string(1 + pick(3))});
            break;
        case 4:
            out.insert(out.end(), {"mousemove", "--window", window, coordinate(), coordinate()});
            break;
        default:
            out.insert(out.end(), {"windowsize", window, std::to_string(kSides[pick(7)]),
                                   std::to_string(kSides[pick(7)])});
            break;
        }
    }
    return out;
}

TEST(Soak, RandomInputLeavesItAnsweringAndLean) {
    const char* secondsText = std::getenv("ORVALIS_SOAK_SECONDS");
    const int seconds = secondsText != nullptr ? std::atoi(secondsText) : 20;

    DemoProcess demo(makeFaces("soak", false));
    demo.waitForHelp();
    ASSERT_TRUE(demo.waitForWindow());
    demo.focus();
    ASSERT_TRUE(demo.shows(320, 320, over(kFaceColour[0], kFaceColour[1])));
    const long startRss = demo.residentKilobytes();
    ASSERT_GT(startRss, 0);

    std::mt19937 random(20261215);
    int batches = 0;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        ASSERT_EQ(demo.xdotool(batch(random, demo.id())), 0);
        ++batches;
    }
    // Back to a known size and angle; the spin may be on, but at angle 0 it
    // moves nothing.
    ASSERT_EQ(demo.xdotool({"windowsize", demo.id(), "640", "640"}), 0);
    ASSERT_EQ(demo.xdotool({"mousemove", "--window", demo.id(), "320", "320", "click", "2"}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long endRss = demo.residentKilobytes();
    std::printf("%d batches of 12 actions; resident %ld KiB after start-up, %ld KiB after the storm\n", batches,
                startRss, endRss);
    RecordProperty("resident_kib_growth", std::to_string(endRss - startRss));

    const WindowShot before = grabWindow(demo.display(), demo.window());
    demo.key("t");
    bool changed = false;
    for (int i = 0; i < 100 && !changed; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        changed = grabWindow(demo.display(), demo.window()).rgb != before.rgb;
    }
    EXPECT_TRUE(changed) << "the picture did not answer a key";

#ifndef ORVALIS_ASAN // the sanitizer's quarantine holds freed memory on purpose
    EXPECT_LE(endRss - startRss, 16 * 1024) << "resident memory grew by " << endRss - startRss << " KiB";
#endif
    demo.key("q");
    EXPECT_EQ(demo.waitForExit(), 1);
}

} // namespace
