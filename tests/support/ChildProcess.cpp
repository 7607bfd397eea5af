// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

// Runs a program as a child process and collects its exit status and output. The constructor
// spawns it with both output streams sent to files; Wait() blocks until it ends, decodes the
// status and reads those files back. Signal(), Ended() and the destructor share pid_ and reaped_
// with it: a reaped child's process number can be reused by the system, so once reaped_ is set
// they leave that number alone.
std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

Child::Child(const std::string& program,
             const std::vector<std::string>& args,
             const std::string& outputDirectory)
    : outPath_(outputDirectory + "/child.out")
    , errPath_(outputDirectory + "/child.err")
{
    auto argv = Argv(program, args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(
        &actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(
        &actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn returns an error number instead of setting errno. On failure pid_ goes back to
    // -1, which the other methods read as "no child".
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
}

Child::~Child()
{
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
    }
}

void Child::Signal(int signal) const
{
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, signal);
    }
}

bool Child::Ended()
{
    if (pid_ <= 0 || reaped_) {
        return true;
    }
    // With WNOHANG a running child gives 0, so only its own number marks it reaped; status_ then
    // keeps what Wait() decodes later.
    reaped_ = ::waitpid(pid_, &status_, WNOHANG) == pid_;
    return reaped_;
}

namespace {

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

ChildOutcome Child::Wait()
{
    ChildOutcome outcome;
    if (pid_ <= 0) {
        return outcome;
    }
    if (!reaped_) {
        // A signal handled in this process can interrupt the wait; EINTR means try again.
        while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
    }
    if (WIFEXITED(status_)) {
        outcome.exitCode = WEXITSTATUS(status_);
    } else if (WIFSIGNALED(status_)) {
        outcome.signal = WTERMSIG(status_);
    }
    outcome.out = Slurp(outPath_);
    outcome.err = Slurp(errPath_);
    return outcome;
}

} // namespace testing_support
