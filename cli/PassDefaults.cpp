// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/PassDefaults.h"

#include "engine/PassParameters.h"

namespace cli {

// Fills a slot for each pass up to engine::kMaxPasses, even those beyond passCount. Passes count
// from 1, slots from 0: pass 3 lands in Passes[2].
presets::PresetNumbers DefaultNumbers(std::int32_t passCount, std::int32_t sampleRate)
{
    presets::PresetNumbers numbers{passCount, {}, {}};
    for (int pass = 1; pass <= engine::kMaxPasses; ++pass) {
        numbers.Passes[static_cast<std::size_t>(pass - 1)] =
            *engine::DefaultPassParameters(pass, sampleRate);
    }
    return numbers;
}

} // namespace cli
