// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/PassParameters.h"
#include "engine/RestorationPasses.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace engine {

// The rate a suggested preset's widths are given for; callers that know no source use it.
inline constexpr std::int32_t kSuggestedPresetRate = 44100;

// A parameter chain measured on real recordings with known damage and built into the program.
// It is data only: the window lists it apart from the user's presets and never stores it, and
// the command-line tool finds it by name.
struct SuggestedPreset
{
    std::string_view Name;
    std::int32_t PassCount;
    std::array<PassParameters, kMaxPasses> Passes; // widths at kSuggestedPresetRate
    // The model-based passes it runs; their strengths hold at every rate.
    RestorationPasses Restoration;
};

// "Suggested: clicks", "Suggested: crackle", then "Suggested: worn record": the order in which
// they are listed.
std::span<const SuggestedPreset> SuggestedPresets();

// Whether two preset names are the same: ASCII letters without regard to case, as the settings
// store matches value names; other bytes as they are.
bool SamePresetName(std::string_view a, std::string_view b);

// The suggested preset of that name (SamePresetName); null when there is none.
const SuggestedPreset* FindSuggestedPreset(std::string_view name);

// The preset's passes for a source of sampleRate Hz: each width x becomes
// round(x * sampleRate / 44100), halves upward, but shoulders at least kMinShoulders and pop
// windows at least kMinPopWindow; sensitivities stay. Rates of 0 or below give those minimums.
// Widths above kMaxWidth (rates of millions of Hz) are left for the job to refuse.
std::array<PassParameters, kMaxPasses> ScaledPasses(const SuggestedPreset& preset,
                                                    std::int32_t sampleRate);

} // namespace engine
