// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/AbortSignals.h"

#include <csignal>
#include <unistd.h>

namespace cli {

namespace {

std::atomic<bool> abortRequested{false};
std::atomic<int> repeatedSignal{0};
TemporaryFiles* temporaryFiles = nullptr;

// Only flags are set here: removing files takes locks, which the main thread can take and a
// signal handler cannot.
extern "C" void RequestAbort(int signal)
{
    if (abortRequested.exchange(true)) {
        repeatedSignal.store(signal);
        // A main thread that is stuck somewhere still leaves the next one a way out.
        std::signal(signal, SIG_DFL);
    }
}

} // namespace

const std::atomic<bool>& AbortRequested()
{
    return abortRequested;
}

void CatchAbortSignals(TemporaryFiles& files)
{
    temporaryFiles = &files;

    struct sigaction action
    {
    };

    action.sa_handler = RequestAbort;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaction(signal, &action, nullptr);
    }
}

void LeaveOnSecondAbort()
{
    const int signal = repeatedSignal.load();
    if (signal == 0) {
        return;
    }
    if (temporaryFiles != nullptr) {
        temporaryFiles->RemoveAll();
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    ::_exit(128 + signal);
}

void IgnoreWriteSignals()
{
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace cli
