// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/CommandLine.h"
#include "engine/JobRequest.h"

#include <array>
#include <cstdint>
#include <string>

namespace cli {

// One job as the command line asks for it, for one source.
struct JobSetup
{
    engine::JobRequest request;
    std::array<engine::PassParameters, engine::kMaxPasses> passes{}; // all three, resolved
    std::int32_t sampleRate = 0; // the rate the defaults are computed for
    int channels = 0;            // the source's, 1 or 2; 0 when its format is unreadable or refused
};

// The request for cleaning source into target with the options' passes, the defaults of the
// source's sample rate for the passes not given, and the temporary directory in force.
JobSetup SetUpJob(const Options& options, const std::string& source, const std::string& target);

} // namespace cli
