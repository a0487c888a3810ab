// window-shot TITLE FILE.png [TIMEOUT-SECONDS]: waits for a window named TITLE
// on the X display, gives it a moment to draw, and saves its contents as PNG.
// window-shot --check: exits 0 if the X display opens, 1 if not.
#include "XWindow.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--check") {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return 1;
        XCloseDisplay(display);
        return 0;
    }
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: window-shot TITLE FILE.png [TIMEOUT-SECONDS]\n");
        return 2;
    }
    const int timeout = argc == 4 ? std::atoi(argv[3]) : 10;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "window-shot: cannot open the display\n");
        return 1;
    }
    Window window = 0;
    for (int waited = 0; window == 0 && waited < timeout * 10; ++waited) {
        window = findWindowByTitle(display, argv[1]);
        if (window == 0)
            usleep(100000);
    }
    int status = 1;
    if (window == 0) {
        std::fprintf(stderr, "window-shot: no window named \"%s\"\n", argv[1]);
    } else {
        usleep(500000); // the first frames
        if (writePng(argv[2], grabWindow(display, window)))
            status = 0;
        else
            std::fprintf(stderr, "window-shot: cannot save %s\n", argv[2]);
    }
    XCloseDisplay(display);
    return status;
}
