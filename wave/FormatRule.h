// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "wave/FormatChunk.h"

#include <optional>
#include <string>

namespace wave {

// What the format rule decides on a format chunk.
struct FormatDecision
{
    std::optional<SampleLayout> layout; // set exactly when the format is processed
    std::string refusal;                // otherwise why not (FormatTexts.h); empty when processed
};

// The formats processed: 1 or 2 channels of PCM (tag 1, or extensible with the PCM sub-format) of
// 16 or 24 bits, or of IEEE floating point (tag 3, or extensible with its sub-format) of 32 bits;
// every bit of an extensible container valid; a frame of channels × bytes per sample, at a rate
// above 0 (a rate of 0 gives a recording no length in time). Every reader of a source decides with
// this rule alone. Of several faults the refusal names the first of: the kind of samples, the
// channels, the bits, the block alignment, the valid bits, the rate.
FormatDecision DecideFormat(const FormatChunk& chunk);

} // namespace wave
