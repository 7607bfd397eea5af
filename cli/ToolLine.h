// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace cli {

// One line of the tool's own on standard error: "tamrel-cli: <text>".
void ToolLine(const std::string& text);

// Says what is wrong with the command line, points to --help, and returns kExitUsage.
int UsageError(const std::string& reason);

// Says why the run failed and returns kExitError.
int Failure(const std::string& reason);

} // namespace cli
