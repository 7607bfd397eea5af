// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/CommandLine.h"

namespace cli {

// tamrel-cli --revert LABELS SOURCE RESULT: rewrites RESULT with the spans LABELS lists put
// back from SOURCE, through the same safe save as a job. Reports to standard error and returns
// the exit code: complete, error, or aborted when an abort signal stopped it (RESULT is then as
// it was and nothing is left beside it). The abort signals must be caught already.
int Revert(const Options& options);

} // namespace cli
