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

// Both read the window's settings file at settingsPath and never write, rename or create it; a
// file damaged part way is read up to the damage, which a warning on standard error names.

// Chooses the preset the run starts from, puts it in options.preset and takes its pass count
// unless -n gave one, its model-based passes' strengths for those the command line did not ask
// for and its fill unless --fill gave one: the one --preset names among those the window lists,
// in the window's settings file at settingsPath (presets::FindPreset: letter case aside, a stored
// preset before a suggested one); else, without --window-defaults, the built-in kDefaultPreset
// (the settings file is then not read). --preset kWindowDefaultsName that names no listed preset
// is taken as --window-defaults. When there is no preset of the name given: the usage error's
// reason, which names every preset.
std::optional<std::string>
ChoosePreset(Options& options,
             const std::string& settingsPath = platform::SettingsStore::DefaultSettingsPath());

// What the passes not given start from ("from the preset ..."), once ChoosePreset has run.
std::string StartingPoint(const Options& options);

// What --list-presets prints: one line per preset in the window's order, with tabs between the
// name, "suggested" or "user", the pass count and the three passes' values at kListingRate
// ("H,W,S" each, those beyond the pass count in brackets), then the strengths of its thump and
// crackle passes ("off" for one it does not run), with ", model fill" when it holds that fill.
std::string
PresetListing(const std::string& settingsPath = platform::SettingsStore::DefaultSettingsPath());

} // namespace cli
