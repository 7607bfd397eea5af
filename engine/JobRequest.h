// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/PassParameters.h"
#include "engine/RestorationPasses.h"

#include <array>
#include <cstdint>
#include <string>

namespace engine {

// Everything one job is asked to do. The job takes its own copy when it is made, so the caller's
// settings may change while it runs (a new temporary directory reaches the next job only).
struct JobRequest
{
    std::string SourcePath; // as the user gave it
    std::string TargetPath;
    std::int32_t PassCount = 0; // 1 to 3
    // Pass 1, 2 and 3 in that order; records beyond PassCount are not read.
    std::array<PassParameters, kMaxPasses> Passes{};
    std::string TempDirectory; // empty: the system's temporary directory
    // The passes that hold the defaults for DefaultsSampleRate rather than widths the user
    // chose: defaults too wide for a job come from the rate, and the job says so.
    std::array<bool, kMaxPasses> PassAtDefaults{};
    std::uint32_t DefaultsSampleRate = 0;
    // The model-based passes, all off unless asked for.
    RestorationPasses Restoration;
    // The source's chunks besides its format, samples and sizes (LIST, bext, iXML, cue  and any
    // other) travel into the target, in their order.
    bool KeepChunks = false;
};

} // namespace engine
