/*
 * Finds a window by walking the X window tree, copies its visible pixels into an RGB buffer, and
 * writes that buffer as a PNG. A grab takes the window's size, clips it to the screen, then turns
 * each server pixel into three bytes using the shifts and widths derived from the image's colour
 * masks. An empty buffer is the failure signal between the steps: the grab returns one when it
 * gets no image, and the PNG writer refuses it before it touches the file.
 */
#include "XWindow.h"

#include <X11/Xutil.h>
#include <png.h>

#include <algorithm>
#include <cstdio>

namespace {

// Compares all direct children before descending, so a match among them beats one nested deeper.
// Below that it goes depth first: the first child's whole subtree comes before the second child's.
Window search(Display* display, Window parent, const std::string& title) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) == 0)
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
        if (windowName(display, children[i]) == title)
            found = children[i];
    for (unsigned int i = 0; i < count && found == 0; ++i)
        found = search(display, children[i], title);
    if (children != nullptr)
        XFree(children);
    return found;
}

// Position of the lowest set bit and width of a colour mask.
void maskShape(unsigned long mask, int* shift, int* bits) {
    *shift = 0;
    *bits = 0;
    // A zero mask has no set bit, so the next loop would never end.
    if (mask == 0)
        return;
    while ((mask & 1) == 0) {
        mask >>= 1;
        ++*shift;
    }
    while ((mask & 1) != 0) {
        mask >>= 1;
        ++*bits;
    }
}

// Scales a channel to 8 bits. With 5 bits, 31 gives 255 and 16 gives 16 * 255 / 31 = 131; with 10
// bits, 1023 >> 2 gives 255.
std::uint8_t channel(unsigned long pixel, int shift, int bits) {
    const unsigned long v = (pixel >> shift) & ((1ul << bits) - 1);
    return static_cast<std::uint8_t>(bits >= 8 ? v >> (bits - 8) : v * 255 / ((1ul << bits) - 1));
}

} // namespace

std::string windowName(Display* display, Window window) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr)
        return {};
    std::string out(name);
    XFree(name);
    return out;
}

Window findWindowByTitle(Display* display, const std::string& title) {
    return search(display, DefaultRootWindow(display), title);
}

bool windowSize(Display* display, Window window, int* width, int* height) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return false;
    *width = attributes.width;
    *height = attributes.height;
    return true;
}

WindowShot grabWindow(Display* display, Window window) {
    WindowShot shot;
    int width = 0, height = 0;
    if (!windowSize(display, window, &width, &height) || width <= 0 || height <= 0)
        return shot;
    // The server only hands out what is on screen, and a window placed by
    // the toolkit without a window manager may stand a pixel off the edge:
    // take the visible part and leave the rest black.
    const Window root = DefaultRootWindow(display);
    int left = 0, top = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, root, 0, 0, &left, &top, &child);
    const int screenW = DisplayWidth(display, DefaultScreen(display));
    const int screenH = DisplayHeight(display, DefaultScreen(display));
    // Visible range in window coordinates: at left = -1, x0 is 1; at left = 900 on a 1024-wide
    // screen, a 300-wide window ends at x1 = 124.
    const int x0 = left < 0 ? -left : 0, y0 = top < 0 ? -top : 0;
    const int x1 = std::min(width, screenW - left), y1 = std::min(height, screenH - top);
    if (x1 <= x0 || y1 <= y0)
        return shot;
    XImage* image = XGetImage(display, window, x0, y0, static_cast<unsigned>(x1 - x0),
                              static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
    if (image == nullptr)
        return shot;
    int rs, rb, gs, gb, bs, bb;
    maskShape(image->red_mask, &rs, &rb);
    maskShape(image->green_mask, &gs, &gb);
    maskShape(image->blue_mask, &bs, &bb);
    shot.width = width;
    shot.height = height;
    shot.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // The image starts at (x0, y0) of the window, while the shot keeps full window
            // coordinates.
            const unsigned long p = XGetPixel(image, x - x0, y - y0);
            std::uint8_t* out = shot.at(x, y);
            out[0] = channel(p, rs, rb);
            out[1] = channel(p, gs, gb);
            out[2] = channel(p, bs, bb);
        }
    XDestroyImage(image);
    return shot;
}

bool writePng(const std::string& path, const WindowShot& shot) {
    if (shot.rgb.empty())
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(shot.width);
    image.height = static_cast<png_uint_32>(shot.height);
    image.format = PNG_FORMAT_RGB;
    const bool ok = png_image_write_to_stdio(&image, file, 0, shot.rgb.data(), shot.width * 3, nullptr) != 0;
    // Closing comes first in the test, so the file is closed even after a failed write, and a
    // failed final flush also counts.
    return std::fclose(file) == 0 && ok;
}
