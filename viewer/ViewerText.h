// The viewer's own texts: its window title, the names of its face images and
// what it prints. Apart from the state in Viewer.h so that the tools and tests
// that look for the window or read the output use these very strings.
#pragma once

inline constexpr char kWindowTitle[] = "Orvalis Demo";

// face1.tga ... face6.tga, looked up in the working directory.
inline constexpr char kFaceFileFormat[] = "face%d.tga";

// One line on standard output for each face image that failed to load.
inline constexpr char kLoadFailureFormat[] = "Could not load %s!!\n";

// Printed last at start-up; the dash stands in the fifteenth column.
inline constexpr char kHelpText[] = "T             - Turns off transparency\n"
                                    "Mouse Buttons - Rotate\n"
                                    "Q             - Quits\n";
