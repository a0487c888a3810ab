// Running code where the test process cannot: in a forked child (to change
// user, limit memory, or run a command), and capturing what code prints.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct ChildResult {
    int exitStatus;     // what `work` returned, or -1 if the child was killed
    std::string output; // everything the child wrote on its standard output
};

// Runs `work` in a forked child and waits for it. The child ends with _exit,
// so no exit handler of the test process (its scratch folder's removal among
// them) runs there. `work` must not use gtest assertions.
ChildResult runInChild(const std::function<int()>& work);

// In a child: gives up root for the user nobody, so that file permissions
// apply as they do to a person (root may open any file). True if the process
// now runs unprivileged, or already did.
bool dropRoot();

// Runs a command to its end; its exit status (127 if it could not be started).
int runCommand(const std::vector<std::string>& args);

// Runs `work` in this process and returns what it printed on standard output,
// read through a pipe. Meant for a few lines: the pipe holds 64 KiB.
std::string capturedStdout(const std::function<void()>& work);

// How long a test may wait for something that takes `plain` in the plain
// build on a busy machine: `plain` times the build's time factor, which CTest
// hands every test as ORVALIS_TIME_FACTOR (1 where it is not set).
std::chrono::milliseconds waitLimit(std::chrono::milliseconds plain);
