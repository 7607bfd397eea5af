// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/PassParameters.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace presets {

// What a preset holds: the pass count and all three passes' records, also those beyond the
// count.
struct PresetNumbers
{
    std::int32_t PassCount = 2;                                      // 1 to 3
    std::array<engine::PassParameters, engine::kMaxPasses> Passes{}; // pass 1 first

    friend bool operator==(const PresetNumbers&, const PresetNumbers&) = default;
};

// A preset's stored text: the pass count and the nine numbers of the three passes, as
// "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d" (pass 1's shoulders, pop window and sensitivity first).
std::string FormatPreset(const PresetNumbers& numbers);

// The longest stored text that is read; the rest is ignored.
constexpr std::size_t kMaxPresetValueLength = 151;

// Reads the numbers of a stored text, in the order FormatPreset writes them, straight into
// numbers. Each number may have blanks and a sign before it and, but for the tenth, a comma right
// after it; reading stops where the text breaks this pattern, and later fields keep their
// values. A number beyond 32 bits is held at the nearest 32-bit value. A pass count other than
// 1, 2 or 3 is read but not taken, so PassCount always names a pass. Returns how many numbers
// were read (0 to 10).
int ReadPreset(const std::string& text, PresetNumbers& numbers);

} // namespace presets
