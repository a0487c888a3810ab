/*
 * Starts the demo in a child process and drives it from outside, through X and its pipes. The
 * constructor connects to the display and forks; waitForHelp and errors then collect the two
 * outputs in out_ and err_, while waitForWindow fills window_, which the pixel, focus and close
 * calls rely on. Waits run against a deadline stretched by waitLimit. waitForExit reaps the child
 * and sets exited_, which tells the destructor whether a process is left to kill.
 */
#include <gtest/gtest.h>

#include "DemoProcess.h"
#include "Child.h"
#include "GlWindow.h"
#include "ViewerText.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

DemoProcess::DemoProcess(const std::string& dir) {
    display_ = waitForDisplay();
    int out[2], err[2];
    // On an early return pid_ and both descriptors keep their -1, which the destructor skips.
    if (display_ == nullptr || pipe(out) != 0)
        return;
    if (pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        for (int fd : {out[0], out[1], err[0], err[1]})
            close(fd);
        if (chdir(dir.c_str()) == 0)
            execl(ORVALIS_DEMO, ORVALIS_DEMO, static_cast<char*>(nullptr));
        // Reached only if chdir or execl failed. _exit keeps the forked copy from running the test
        // process's exit handlers.
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    output_ = out[0];
    errors_ = err[0];
    // Non-blocking, so that errors() can take what has arrived and return while the demo still
    // runs.
    fcntl(output_, F_SETFL, O_NONBLOCK);
    fcntl(errors_, F_SETFL, O_NONBLOCK);
}

DemoProcess::~DemoProcess() {
    // Once waitForExit has reaped the child, its pid may be given to another process, so it must
    // not be signalled.
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0)
        close(output_);
    if (errors_ >= 0)
        close(errors_);
    if (display_ != nullptr)
        XCloseDisplay(display_);
}

std::string DemoProcess::waitForHelp() {
    const auto end = Clock::now() + waitLimit(std::chrono::seconds(10));
    // The search covers all text gathered so far, so a help text split across two reads is still
    // found.
    while (Clock::now() < end && out_.find(kHelpText) == std::string::npos) {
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

std::string DemoProcess::errors() {
    char buffer[4096];
    ssize_t n = 0;
    // Stops at -1 when the pipe is empty for now, and at 0 once its write end is closed.
    while (errors_ >= 0 && (n = read(errors_, buffer, sizeof buffer)) > 0)
        err_.append(buffer, static_cast<std::size_t>(n));
    return err_;
}

bool DemoProcess::waitForWindow() {
    const auto end = Clock::now() + waitLimit(std::chrono::seconds(10));
    while (window_ == 0 && Clock::now() < end) {
        window_ = findWindowByTitle(display_, kWindowTitle);
        if (window_ == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return window_ != 0;
}

int DemoProcess::xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return runCommand(args);
}

// ASSERT_EQ returns from the function it stands in, so a failure here is recorded but does not by
// itself end the calling test.
void DemoProcess::focus() { ASSERT_EQ(xdotool({"windowfocus", "--sync", id()}), 0); }

void DemoProcess::key(const std::string& name) { ASSERT_EQ(xdotool({"key", "--clearmodifiers", name}), 0); }

Rgb DemoProcess::pixel(int x, int y) {
    WindowShot shot = grabWindow(display_, window_);
    if (shot.rgb.empty() || x >= shot.width || y >= shot.height)
        return {-1, -1, -1};
    // Channels of a real pixel run from 0 to 255, so the -1 triple above marks a failed grab.
    const std::uint8_t* p = shot.at(x, y);
    return {p[0], p[1], p[2]};
}

::testing::AssertionResult DemoProcess::shows(int x, int y, const Rgb& want, int tolerance) {
    const auto end = Clock::now() + waitLimit(std::chrono::seconds(5));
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

void DemoProcess::closeAsWindowManager() {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    // With format 32 Xlib takes the items from data.l, as longs even where a long has 64 bits.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window.
    XSendEvent(display_, window_, False, NoEventMask, &event);
    XFlush(display_);
}

int DemoProcess::waitForExit() {
    const auto end = Clock::now() + waitLimit(std::chrono::seconds(5));
    while (Clock::now() < end) {
        int status = 0;
        // WNOHANG gives 0 while the child still runs, so the loop can keep to its deadline. A
        // child ended by a signal also yields -1, but sets exited_.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

long DemoProcess::residentKilobytes() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string field;
    while (status >> field) {
        // Reading goes word by word: from "VmRSS: 5120 kB" the number after the label, 5120, is
        // returned.
        if (field == "VmRSS:") {
            long kb = -1;
            status >> kb;
            return kb;
        }
    }
    return -1;
}
