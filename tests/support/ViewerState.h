// Puts the viewer back as start-up leaves it, for tests that run several cases
// in one process: the state variables to their initial values and the GL state
// that init sets or that the keys switch.
#pragma once

#include <string>

void resetViewerState();

// Runs init in `dir` (face images are looked up in the working directory) and
// returns what it printed. The test window must be open.
std::string initIn(const std::string& dir);
