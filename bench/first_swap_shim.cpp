// Preloaded into a program under measurement: at the end of its first buffer
// swap, once the X server has the frame, writes the monotonic time to the file
// descriptor named by ORVALIS_BENCH_FD and ends the process.
#include <GL/glx.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    using Swap = void (*)(Display*, GLXDrawable);
    static const Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    real(display, drawable);
    XSync(display, False);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* fd = std::getenv("ORVALIS_BENCH_FD");
    if (fd != nullptr && write(std::atoi(fd), &now, sizeof now) != static_cast<ssize_t>(sizeof now))
        _exit(3);
    _exit(0);
}
