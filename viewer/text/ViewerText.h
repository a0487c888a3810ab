// The viewer's own texts and window: its title, size and display mode, the
// names of its face images and what it prints. Apart from the state in
// Viewer.h so that the tools, tests, benchmarks and the web page that look
// for the window, open one like it or read the output use these very values.
#pragma once

inline constexpr char kWindowTitle[] = "Orvalis Demo";

// The window's initial width and height, in pixels.
inline constexpr int kWindowSide = 640;

// GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH, without the toolkit's header.
inline constexpr unsigned int kDisplayMode = 0x0000 | 0x0002 | 0x0010;

// face1.tga ... face6.tga, looked up in the working directory.
inline constexpr char kFaceFileFormat[] = "face%d.tga";

// The name scripts/make-faces.sh is installed under, beside the viewer.
inline constexpr char kInstalledFaceMaker[] = "orvalis-make-faces";

// One line on standard output for each face image that failed to load.
inline constexpr char kLoadFailureFormat[] = "Could not load %s!!\n";

// Printed last at start-up; the dash stands in the fifteenth column.
inline constexpr char kHelpText[] = "T             - Turns off transparency\n"
                                    "Mouse Buttons - Rotate\n"
                                    "Q             - Quits\n";
