// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/TemporaryFiles.h"

#include <atomic>

namespace cli {

// Set by the abort signals once CatchAbortSignals has run. Any thread may read it.
const std::atomic<bool>& AbortRequested();

// Ctrl-C, SIGTERM, a closed terminal (SIGHUP) and SIGQUIT set AbortRequested, so that the jobs
// clean up. A second one asks LeaveOnSecondAbort to end the program after removing the files
// `files` keeps; a third ends it the usual way at once. Main thread, once.
void CatchAbortSignals(TemporaryFiles& files);

// For every loop the main thread waits in: once an abort signal has come twice (for a job that
// cannot get to its next check step, a long copy while saving, say), removes the temporary files
// and ends the program by that signal. Returns at once otherwise. Main thread only.
void LeaveOnSecondAbort();

// A write past the file-size limit (ulimit -f) or into a pipe nobody reads any more then fails
// like any other write, and the job reports it and cleans up instead of dying on the spot.
void IgnoreWriteSignals();

} // namespace cli
