// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ToolLine.h"

#include "cli/CommandLine.h"
#include "cli/Messages.h"

#include <cstdio>

namespace cli {

// Prints the tool's messages on standard error; UsageError and Failure both go through ToolLine,
// then hand their caller the exit code to return.
void ToolLine(const std::string& text)
{
    std::fprintf(stderr, "%s%s\n", messages::kPrefix, text.c_str());
}

int UsageError(const std::string& reason)
{
    ToolLine(reason);
    std::fprintf(stderr, "%s\n", messages::kTryHelp);
    return kExitUsage;
}

int Failure(const std::string& reason)
{
    ToolLine(reason);
    return kExitError;
}

} // namespace cli
