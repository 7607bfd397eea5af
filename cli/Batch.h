// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/CommandLine.h"

namespace cli {

// Cleans each of options.sources into options.outputDirectory under its own file name, running
// options.jobs jobs at once (each on its own thread), and prints one line (or JSON object) per
// file on standard output as it ends, then the total. A target that names its source is written
// only with -y. The abort signals, which must be caught already, stop every running job and start
// no new one. Returns the exit code (BatchExitCode, or kExitUsage when the batch cannot run as
// given). Main thread only.
int RunBatch(const Options& options);

// The jobs a batch runs at once unless told: one per processor this process may use.
int DefaultJobCount();

} // namespace cli
