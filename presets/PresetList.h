// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/SuggestedPresets.h"
#include "platform/SettingsStore.h"
#include "presets/PresetValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace presets {

// The settings section that holds one value per stored preset, named by its preset.
inline constexpr const char* kPresetSection = "Presets";

// One preset as the window lists it and the command-line tool names it.
struct PresetEntry
{
    std::string Name; // as stored, or the suggested preset's own name
    const engine::SuggestedPreset* Suggested = nullptr; // null for a stored preset
    std::string Stored; // a stored preset's text as read; empty for a suggested one

    friend bool operator==(const PresetEntry&, const PresetEntry&) = default;
};

// The suggested presets first, in their order, then the stored ones alphabetically without
// regard to letter case. A stored preset with a suggested preset's name (engine::SamePresetName)
// is the user's own: it is listed among the stored ones, and the suggested one is not listed.
std::vector<PresetEntry> ListPresets(const platform::SettingsStore& store);

// The listed entry of that name (engine::SamePresetName), so a stored preset wins over a
// suggested one; nullopt when there is none.
std::optional<PresetEntry> FindPreset(const platform::SettingsStore& store,
                                      const std::string& name);

// The entry's numbers for a source of sampleRate Hz, starting from `numbers`: a suggested
// preset's pass count, its widths scaled to the rate (engine::ScaledPasses) and its model-based
// passes (off ones at the default strength); a stored preset's text read over them as far as it
// goes (ReadPreset), not scaled. Nullopt for a stored
// preset whose text is empty, which holds nothing.
std::optional<PresetNumbers>
EntryNumbers(const PresetEntry& entry, std::int32_t sampleRate, PresetNumbers numbers);

} // namespace presets
