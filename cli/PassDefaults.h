// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "presets/PresetValue.h"

#include <cstdint>

namespace cli {

// The defaults of all three passes for the rate, with that pass count: what a preset's text is
// read over, as the window reads it over the parameters in use.
presets::PresetNumbers DefaultNumbers(std::int32_t passCount, std::int32_t sampleRate);

} // namespace cli
