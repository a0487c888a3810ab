// The built orvalis-demo as a user runs it, for the end-to-end and soak tests:
// started in a folder of face images, found on the X display by its title,
// driven with xdotool, watched through its output, pixels and exit status.
// Include after gtest: Xlib defines macros (None, Bool) that gtest uses as names.
#pragma once

#include "TestFaces.h"
#include "XWindow.h"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <string>
#include <vector>

class DemoProcess {
public:
    explicit DemoProcess(const std::string& dir);
    ~DemoProcess();
    DemoProcess(const DemoProcess&) = delete;
    DemoProcess& operator=(const DemoProcess&) = delete;

    std::string waitForHelp();  // standard output up to the help text (10 s at most)
    // Standard error so far. What start-up writes there is all in once the
    // help text has come, since that is written last.
    std::string errors();
    bool waitForWindow();       // finds the window by its title (10 s at most)
    Window window() const { return window_; }
    Display* display() const { return display_; }
    std::string id() const { return std::to_string(window_); }
    pid_t pid() const { return pid_; }

    int xdotool(std::vector<std::string> args);
    void focus();
    void key(const std::string& name);
    Rgb pixel(int x, int y);
    // Polls until pixel (x, y) is within `tolerance` of `want`, 5 s at most.
    ::testing::AssertionResult shows(int x, int y, const Rgb& want, int tolerance = kColourTolerance);
    // Asks the window to close, as a window manager's close button does.
    void closeAsWindowManager();
    int waitForExit(); // the exit status, or -1 if it has not ended within 5 s
    long residentKilobytes() const;

private:
    Display* display_ = nullptr;
    pid_t pid_ = -1;
    int output_ = -1;
    int errors_ = -1;
    std::string out_;
    std::string err_;
    Window window_ = 0;
    bool exited_ = false;
};
