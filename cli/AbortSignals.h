// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>

namespace cli {

// Set by the abort signals once CatchAbortSignals has run. Any thread may read it.
const std::atomic<bool>& AbortRequested();

// Ctrl-C, SIGTERM, a closed terminal (SIGHUP) and SIGQUIT set AbortRequested, so that the jobs
// clean up; a second one ends the program the usual way.
void CatchAbortSignals();

// A write past the file-size limit (ulimit -f) or into a pipe nobody reads any more then fails
// like any other write, and the job reports it and cleans up instead of dying on the spot.
void IgnoreWriteSignals();

} // namespace cli
