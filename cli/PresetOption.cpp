// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/PresetOption.h"

#include "cli/Messages.h"
#include "cli/PassDefaults.h"
#include "presets/PresetList.h"

namespace cli {

namespace text = messages;

namespace {

presets::PresetNumbers ListedNumbers(const presets::PresetEntry& entry)
{
    const presets::PresetNumbers defaults = DefaultNumbers(2, kListingRate);
    return presets::EntryNumbers(entry, kListingRate, defaults).value_or(defaults);
}

std::string Records(const presets::PresetNumbers& numbers)
{
    std::string records;
    for (int pass = 1; pass <= engine::kMaxPasses; ++pass) {
        const engine::PassParameters& p = numbers.Passes[static_cast<std::size_t>(pass - 1)];
        const std::string values = text::Format(text::kListedPass,
                                                {std::to_string(p.Shoulders),
                                                 std::to_string(p.PopWindow),
                                                 std::to_string(p.Sensitivity)});
        records += pass > 1 ? " " : "";
        records +=
            pass > numbers.PassCount ? text::Format(text::kListedUnusedPass, {values}) : values;
    }
    return records;
}

} // namespace

std::optional<std::string> FindNamedPreset(Options& options, const std::string& settingsPath)
{
    if (!options.presetName) {
        return std::nullopt;
    }
    const platform::SettingsStore store(settingsPath);
    options.preset = presets::FindPreset(store, *options.presetName);
    if (!options.preset) {
        std::string names;
        for (const presets::PresetEntry& entry : presets::ListPresets(store)) {
            names += (names.empty() ? "" : ", ") + text::Format(text::kQuotedName, {entry.Name});
        }
        return text::Format(text::kUnknownPreset, {*options.presetName, names});
    }
    if (!options.passCountGiven) {
        options.passCount = ListedNumbers(*options.preset).PassCount;
    }
    return std::nullopt;
}

std::string PresetListing(const std::string& settingsPath)
{
    std::string listing;
    for (const presets::PresetEntry& entry :
         presets::ListPresets(platform::SettingsStore(settingsPath))) {
        const presets::PresetNumbers numbers = ListedNumbers(entry);
        listing +=
            text::Format(text::kListedPreset,
                         {entry.Name,
                          entry.Suggested != nullptr ? text::kSuggestedPreset : text::kUserPreset,
                          text::Format(numbers.PassCount == 1 ? text::kOnePass : text::kPasses,
                                       {std::to_string(numbers.PassCount)}),
                          Records(numbers)});
    }
    return listing;
}

} // namespace cli
