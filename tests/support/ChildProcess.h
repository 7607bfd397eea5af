// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_support {

// An argument vector for exec: program, args, then a null pointer. Points into the strings.
std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args);

struct ChildOutcome
{
    int exitCode = -1; // -1 when ended by a signal
    int signal = 0;
    std::string out;
    std::string err;
};

// A program run with standard input from /dev/null and its output collected in files under
// outputDirectory. The destructor kills and reaps a child still running.
class Child
{
public:
    Child(const std::string& program,
          const std::vector<std::string>& args,
          const std::string& outputDirectory);
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    bool Started() const { return pid_ > 0; }

    pid_t pid() const { return pid_; }

    void Signal(int signal) const;
    // Reaps the child if it has ended; false while it runs.
    bool Ended();
    ChildOutcome Wait();

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool reaped_ = false;
    std::string outPath_;
    std::string errPath_;
};

} // namespace testing_support
