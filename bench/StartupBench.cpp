// startup-bench SHIM DEMO DEMO-DIR BARE RUNS: time from exec to the first
// completed frame of the viewer (started in DEMO-DIR, with its images) and of
// the bare window program, in RUNS pairs, the order alternating, after one
// untimed run of each. Prints JSON: both medians and the median pair ratio.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

double seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9; }

// Milliseconds from fork to the end of the program's first swap; -1 on failure.
double timeToFirstFrame(const char* shim, const char* program, const char* dir) {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        setenv("LD_PRELOAD", shim, 1);
        setenv("ORVALIS_BENCH_FD", std::to_string(fds[1]).c_str(), 1);
        if (std::freopen("/dev/null", "w", stdout) == nullptr || chdir(dir) != 0)
            _exit(126);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    timespec end{};
    const bool got = read(fds[0], &end, sizeof end) == static_cast<ssize_t>(sizeof end);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got ? (seconds(end) - seconds(start)) * 1000.0 : -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 != 0 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: startup-bench SHIM DEMO DEMO-DIR BARE RUNS\n");
        return 2;
    }
    const char *shim = argv[1], *demo = argv[2], *dir = argv[3], *bare = argv[4];
    const int runs = std::atoi(argv[5]);
    if (timeToFirstFrame(shim, demo, dir) < 0 || timeToFirstFrame(shim, bare, dir) < 0) {
        std::fprintf(stderr, "startup-bench: a program did not reach its first frame\n");
        return 1;
    }
    std::vector<double> demoMs, bareMs, ratios;
    for (int i = 0; i < runs; ++i) {
        double d, b;
        if (i % 2 == 0) {
            d = timeToFirstFrame(shim, demo, dir);
            b = timeToFirstFrame(shim, bare, dir);
        } else {
            b = timeToFirstFrame(shim, bare, dir);
            d = timeToFirstFrame(shim, demo, dir);
        }
        if (d < 0 || b < 0)
            return 1;
        demoMs.push_back(d);
        bareMs.push_back(b);
        ratios.push_back(d / b);
    }
    std::printf("{\"runs\": %d, \"demo_ms\": %.3f, \"bare_ms\": %.3f, \"ratio\": %.4f}\n", runs, median(demoMs),
                median(bareMs), median(ratios));
    return 0;
}
