// The viewer's own texts and window: its title, size and display mode, the
// names of its face images and what it prints. Apart from the state in
// Viewer.h so that the tools, tests, benchmarks and the web page that look
// for the window, open one like it or read the output use these very values;
// the scripts and the page read them as tools/print_facts.cpp prints them.
#pragma once

inline constexpr char kWindowTitle[] = "Orvalis Demo";

// The window's initial width and height, in pixels.
inline constexpr int kWindowSide = 640;

// The display-mode bits of the GLUT interface, numbered as its header numbers
// them (main.cpp checks each against it), for the code that has no toolkit's
// header: the web page makes the viewer's context from them.
inline constexpr unsigned int kGlutRgb = 0x0000;
inline constexpr unsigned int kGlutDouble = 0x0002;
inline constexpr unsigned int kGlutAlpha = 0x0008;
inline constexpr unsigned int kGlutDepth = 0x0010;
inline constexpr unsigned int kGlutStencil = 0x0020;
inline constexpr unsigned int kGlutMultisample = 0x0080;

inline constexpr unsigned int kDisplayMode = kGlutRgb | kGlutDouble | kGlutDepth;

// The cube's faces, each with its own image: face1.tga ... face6.tga, looked
// up in the working directory.
inline constexpr int kFaceCount = 6;
inline constexpr char kFaceFileFormat[] = "face%d.tga";

// The name scripts/make-faces.sh is installed under, beside the viewer.
inline constexpr char kInstalledFaceMaker[] = "orvalis-make-faces";

// One line on standard output for each face image that failed to load.
inline constexpr char kLoadFailureFormat[] = "Could not load %s!!\n";

// Printed last at start-up; the dash stands in the fifteenth column.
inline constexpr char kHelpText[] = "T             - Turns off transparency\n"
                                    "Mouse Buttons - Rotate\n"
                                    "Q             - Quits\n";
