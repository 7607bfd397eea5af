// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/PresetOption.h"

#include "cli/Messages.h"
#include "cli/PassDefaults.h"
#include "cli/ToolLine.h"
#include "presets/PresetList.h"

namespace cli {

namespace text = messages;

namespace {

// Settles which preset a run starts from and prints the preset list. Both jobs read the window's
// settings through a read-only store, warn of damage on standard error, and turn an entry into
// numbers with ListedNumbers. ChoosePreset writes its choice into the Options it is given, filling
// only what the command line left open, and StartingPoint later words that choice from the same
// fields, so it must run second.
const char* DamageReason(platform::SettingsDamageKind kind)
{
    switch (kind) {
    case platform::SettingsDamageKind::NotUtf8:
        return text::kNotUtf8;
    case platform::SettingsDamageKind::ControlCharacter:
        return text::kControlCharacter;
    case platform::SettingsDamageKind::BadHeader:
        return text::kBadHeader;
    case platform::SettingsDamageKind::NoEquals:
        return text::kNoEquals;
    }
    // The switch has no default label, so a compiler can warn when a new kind has no case. This
    // return covers a value that matches none.
    return "";
}

// The window's settings as far as they can be read. The file is the window's: the tool leaves
// it exactly as it is, damaged or not, and says where it stopped reading.
platform::SettingsStore ReadSettings(const std::string& path)
{
    platform::SettingsStore store(path, platform::SettingsAccess::ReadOnly);
    if (const auto& damage = store.Damage()) {
        ToolLine(
            text::kWarning +
            text::Format(text::kSettingsDamaged,
                         {store.Path(), std::to_string(damage->line), DamageReason(damage->kind)}));
    }
    return store;
}

// Gives a preset's numbers at the fixed kListingRate, whatever the source's rate. The defaults,
// with a pass count of 2, are what the entry is read over, and they also replace the whole result
// when EntryNumbers yields nothing, so callers always get usable numbers.
presets::PresetNumbers ListedNumbers(const presets::PresetEntry& entry)
{
    const presets::PresetNumbers defaults = DefaultNumbers(2, kListingRate);
    return presets::EntryNumbers(entry, kListingRate, defaults).value_or(defaults);
}

// Joins the passes with single spaces. With a PassCount of 2, passes 1 and 2 appear as they are
// and pass 3 is wrapped by kListedUnusedPass.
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

std::string RestorationStrengths(const presets::RestorationChoices& choices)
{
    // Both branches must give the same type for the lambda's return type to be deduced, hence the
    // explicit std::string around the constant.
    const auto strength = [](const presets::RestorationChoice& choice) {
        return choice.On ? std::to_string(choice.Strength) : std::string(text::kListedPassOff);
    };
    return text::Format(text::kListedRestoration,
                        {strength(choices.Thumps), strength(choices.Crackle)}) +
           (choices.ModelFill ? text::kListedModelFill : "");
}

// The usage error's reason for a name no preset has: every preset's name.
std::string UnknownPreset(const platform::SettingsStore& store, const std::string& name)
{
    std::string names;
    for (const presets::PresetEntry& entry : presets::ListPresets(store)) {
        names += (names.empty() ? "" : ", ") + text::Format(text::kQuotedName, {entry.Name});
    }
    return text::Format(text::kUnknownPreset, {name, names});
}

} // namespace

std::optional<std::string> ChoosePreset(Options& options, const std::string& settingsPath)
{
    // Leaving options.preset empty is how the window defaults are marked for StartingPoint; the
    // settings file is not read.
    if (options.windowDefaults) {
        return std::nullopt;
    }
    if (!options.presetName) {
        // kDefaultPreset has to name a suggested preset, because the pointer is dereferenced
        // without a test.
        const engine::SuggestedPreset* preset = engine::FindSuggestedPreset(kDefaultPreset);
        options.preset = presets::PresetEntry{std::string(preset->Name), preset, {}};
    } else {
        const platform::SettingsStore store = ReadSettings(settingsPath);
        options.preset = presets::FindPreset(store, *options.presetName);
        // Tested only after the lookup, so a listed preset that bears this name wins over the
        // special meaning.
        if (!options.preset && engine::SamePresetName(*options.presetName, kWindowDefaultsName)) {
            options.windowDefaults = true;
            return std::nullopt;
        }
        if (!options.preset) {
            return UnknownPreset(store, *options.presetName);
        }
    }
    // The entry itself stays in options.preset. Only the pass count and the restoration choices
    // are taken from these numbers, so the per-pass values worked out at kListingRate do not reach
    // the options from here.
    const presets::PresetNumbers numbers = ListedNumbers(*options.preset);
    if (!options.passCountGiven) {
        options.passCount = numbers.PassCount;
    }
    // A strength of 0 is a pass the command line did not ask for.
    const engine::RestorationPasses preset = numbers.Restoration.Passes();
    engine::RestorationPasses& asked = options.restoration;
    // Pointers to members let one rule serve both strengths. If the command line asked for thumps
    // 0 and crackle 5 and the preset holds 3 and 4, the run gets 3 and 5.
    for (const auto strength :
         {&engine::RestorationPasses::ThumpStrength, &engine::RestorationPasses::CrackleStrength}) {
        if (asked.*strength == engine::RestorationPasses::kOff) {
            asked.*strength = preset.*strength;
        }
    }
    // Decided by whether --fill was given, not by its value, so a fill chosen on the command line
    // stands even when the preset's differs.
    if (!options.fill) {
        asked.ModelFill = preset.ModelFill;
    }
    return std::nullopt;
}

std::string StartingPoint(const Options& options)
{
    // No preset after ChoosePreset succeeded means the window defaults, whether asked for by
    // option or by name.
    if (!options.preset) {
        return text::kFromWindowDefaults;
    }
    return text::Format(options.presetName ? text::kFromPreset : text::kFromDefaultPreset,
                        {options.preset->Name});
}

std::string PresetListing(const std::string& settingsPath)
{
    std::string listing;
    for (const presets::PresetEntry& entry : presets::ListPresets(ReadSettings(settingsPath))) {
        const presets::PresetNumbers numbers = ListedNumbers(entry);
        // The preset's pass count picks the singular or plural text, while Records still shows the
        // values of every pass.
        listing +=
            text::Format(text::kListedPreset,
                         {entry.Name,
                          entry.Suggested != nullptr ? text::kSuggestedPreset : text::kUserPreset,
                          text::Format(numbers.PassCount == 1 ? text::kOnePass : text::kPasses,
                                       {std::to_string(numbers.PassCount)}),
                          Records(numbers),
                          RestorationStrengths(numbers.Restoration)});
    }
    return listing;
}

} // namespace cli
