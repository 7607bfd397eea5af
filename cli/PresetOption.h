// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/CommandLine.h"
#include "platform/SettingsStore.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cli {

// The rate --list-presets shows the suggested presets' widths for.
inline constexpr std::int32_t kListingRate = 44100;

// Finds the preset --preset names among those the window lists, in the window's settings file
// at settingsPath (presets::FindPreset: letter case aside, a stored preset before a suggested
// one), puts it in options.preset and takes its pass count unless -n gave one. Nothing happens
// without --preset. When there is no preset of that name: the usage error's reason, which names
// every preset.
std::optional<std::string>
FindNamedPreset(Options& options,
                const std::string& settingsPath = platform::SettingsStore::DefaultSettingsPath());

// What --list-presets prints: one line per preset in the window's order, with tabs between the
// name, "suggested" or "user", the pass count and the three passes' values at kListingRate
// ("H,W,S" each, those beyond the pass count in brackets).
std::string
PresetListing(const std::string& settingsPath = platform::SettingsStore::DefaultSettingsPath());

} // namespace cli
