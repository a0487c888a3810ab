// The viewer as start-up leaves it, for tests that run several cases in one
// process: its state back at the program's own initial values, the GL state
// back at GL's defaults, and init run again where a case needs what it sets.
#pragma once

#include <string>

// State variables to their initial values; the GL state that init sets or
// the keys switch to GL's defaults; no idle callback.
void resetViewerState();

// Runs init in `dir` (face images are looked up in the working directory) and
// returns what it printed. The test window must be open.
std::string initIn(const std::string& dir);

// resetViewerState, init in `dir`, then the reshape the toolkit delivers
// before the first frame; what init printed.
std::string startViewerIn(const std::string& dir);
