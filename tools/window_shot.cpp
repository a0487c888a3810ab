// window-shot FILE.png [TIMEOUT-SECONDS]: waits for the viewer's window on the
// X display, gives it a moment to draw, and saves its contents as PNG.
// window-shot --id [TIMEOUT-SECONDS]: waits for it and prints its window id,
// for xdotool.
#include "ViewerText.h"
#include "XWindow.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: window-shot FILE.png|--id [TIMEOUT-SECONDS]\n");
        return 2;
    }
    const bool printId = std::strcmp(argv[1], "--id") == 0;
    const int timeout = argc == 3 ? std::atoi(argv[2]) : 10;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "window-shot: cannot open the display\n");
        return 1;
    }
    Window window = 0;
    for (int waited = 0; window == 0 && waited < timeout * 10; ++waited) {
        window = findWindowByTitle(display, kWindowTitle);
        if (window == 0)
            usleep(100000);
    }
    int status = 1;
    if (window == 0) {
        std::fprintf(stderr, "window-shot: no window named \"%s\"\n", kWindowTitle);
    } else if (printId) {
        std::printf("%lu\n", window);
        status = 0;
    } else {
        usleep(500000); // the first frames
        if (writePng(argv[1], grabWindow(display, window)))
            status = 0;
        else
            std::fprintf(stderr, "window-shot: cannot save %s\n", argv[1]);
    }
    XCloseDisplay(display);
    return status;
}
