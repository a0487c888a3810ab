/*
 * Forks children and redirects standard output through pipes. runInChild hands back a child's
 * output and exit status, and runCommand is an exec on top of it. capturedStdout does the same
 * redirection within this process. Both read with readAll, which ends only when every write end of
 * the pipe is closed.
 */
#include "Child.h"

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

std::string readAll(int fd) {
    std::string out;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    return out;
}

} // namespace

ChildResult runInChild(const std::function<int()>& work) {
    int fds[2];
    if (pipe(fds) != 0)
        return {-1, {}};
    // Empties the stdio buffer before the fork; otherwise the child would inherit the pending text
    // and print it again, into the pipe.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        const int status = work();
        std::fflush(stdout);
        _exit(status);
    }
    close(fds[1]);
    // Read to the end before waitpid: a child that fills the pipe blocks until someone reads, and
    // would never exit.
    ChildResult result{-1, readAll(fds[0])};
    close(fds[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    return result;
}

bool dropRoot() {
    if (geteuid() != 0)
        return true;
    const passwd* nobody = getpwnam("nobody");
    // The group goes first: without root the process could no longer change it.
    return nobody != nullptr && setgid(nobody->pw_gid) == 0 && setuid(nobody->pw_uid) == 0;
}

int runCommand(const std::vector<std::string>& args) {
    return runInChild([&] {
               std::vector<char*> argv;
               for (const std::string& a : args)
                   argv.push_back(const_cast<char*>(a.c_str()));
               argv.push_back(nullptr);
               execvp(argv[0], argv.data());
               return 127;
           })
        .exitStatus;
}

std::string capturedStdout(const std::function<void()>& work) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    work();
    std::fflush(stdout);
    // Restoring standard output closes the pipe's last write end, so the read
    // below ends.
    dup2(saved, STDOUT_FILENO);
    close(saved);
    const std::string out = readAll(fds[0]);
    close(fds[0]);
    return out;
}

std::chrono::milliseconds waitLimit(std::chrono::milliseconds plain) {
    const char* text = std::getenv("ORVALIS_TIME_FACTOR");
    const long factor = text != nullptr ? std::strtol(text, nullptr, 10) : 1;
    // Unparsable, zero or negative factors count as 1; a factor of 3 turns 10 s into 30 s.
    return plain * (factor > 0 ? factor : 1);
}
