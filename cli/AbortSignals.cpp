// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/AbortSignals.h"

#include <csignal>

namespace cli {

namespace {

std::atomic<bool> abortRequested{false};

extern "C" void RequestAbort(int)
{
    abortRequested.store(true);
}

} // namespace

const std::atomic<bool>& AbortRequested()
{
    return abortRequested;
}

// The handler goes after the first signal, for a job that cannot get to its next check step (a
// long copy while saving, say).
void CatchAbortSignals()
{
    struct sigaction action
    {
    };

    action.sa_handler = RequestAbort;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaction(signal, &action, nullptr);
    }
}

void IgnoreWriteSignals()
{
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace cli
