// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a command and writes to a file how many bytes it and its children sent to storage: the
// bytes they dirtied in the page cache, less those they truncated or deleted before write-back
// (Linux's write_bytes - cancelled_write_bytes). Read from /proc before the finished child is
// reaped, so its children are counted too. The command's exit status is passed on.
//
// Usage: tamrel-device-writes OUT_FILE COMMAND [ARGUMENT...]

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT_FILE COMMAND [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        ::execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        _exit(127);
    }
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) != 0) {
        std::perror("waitid");
        return 2;
    }
    long long written = 0;
    long long cancelled = 0;
    std::ifstream io("/proc/" + std::to_string(child) + "/io");
    for (std::string key; io >> key;) {
        long long value = 0;
        io >> value;
        written = key == "write_bytes:" ? value : written;
        cancelled = key == "cancelled_write_bytes:" ? value : cancelled;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    std::ofstream(argv[1]) << (io.eof() ? written - cancelled : -1) << '\n';
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
