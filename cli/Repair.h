// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/CommandLine.h"

namespace cli {

// tamrel-cli --repair LABELS SOURCE TARGET: writes TARGET as SOURCE with each span LABELS lists
// redrawn as a pass redraws a pop (or, with --fill=model, by the model fill), through the same safe
// save as a job's target. Refuses, with the line named, a labels file it cannot read whole; TARGET
// is then not touched. Reports to standard error and returns the exit code.
int Repair(const Options& options);

} // namespace cli
