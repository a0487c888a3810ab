// Finding and photographing a top-level X window by its title, for the
// screenshot tool and the end-to-end test. Works on any X server, the virtual
// one included; the window must be mapped and not covered.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

struct WindowShot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // rows top first, 3 bytes a pixel
    std::uint8_t* at(int x, int y) { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

// The first window below the root whose name is `title`, or 0.
Window findWindowByTitle(Display* display, const std::string& title);
std::string windowName(Display* display, Window window);
bool windowSize(Display* display, Window window, int* width, int* height);
// The window's current contents; empty on failure.
WindowShot grabWindow(Display* display, Window window);
// Writes an 8-bit RGB PNG; false on failure.
bool writePng(const std::string& path, const WindowShot& shot);
