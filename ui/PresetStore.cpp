// SPDX-License-Identifier: GPL-3.0-or-later
#include "PresetStore.h"

#include "platform/KeepChunks.h"
#include "platform/TempDirectory.h"
#include "presets/PresetValue.h"
#include "ui/SettingKeys.h"
#include "ui/WindowTexts.h"
#include "version/Version.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace ui {

namespace {

// The value's text by its key's form; the key's default when missing or not of that form.
std::string ReadText(const platform::SettingsStore& store, Setting setting)
{
    const SettingKey& key = Key(setting);
    std::string text = store.ReadString(key.Section, key.Name, key.Default);
    // This is the one form checked here: a directory that does not fit falls back to the default,
    // and other text is returned as read.
    if (key.Form == ValueForm::TempDirectory && !platform::FitsTempDirectory(text)) {
        return key.Default;
    }
    return text;
}

int ReadInteger(const platform::SettingsStore& store, Setting setting)
{
    const SettingKey& key = Key(setting);
    return store.ReadInteger(key.Section, key.Name, std::atoi(key.Default));
}

platform::SettingsStore::Entry Entry(Setting setting, const std::string& text)
{
    const SettingKey& key = Key(setting);
    return {key.Section, key.Name, text};
}

std::vector<platform::SettingsStore::Entry> SettingsEntries(const WindowSettings& settings)
{
    // CurrentDisk is written as its key's default and Version as the running program's;
    // ReadSettings reads neither back. The flags are stored as 1 or 0, and a nonzero number reads
    // as on.
    return {Entry(Setting::CurrentDisk, Key(Setting::CurrentDisk).Default),
            Entry(Setting::CurrentPath, settings.CurrentPath),
            Entry(Setting::TempDir, settings.TempDir),
            Entry(Setting::Version, version::kVersionText),
            Entry(Setting::HelpHints, settings.HelpHints ? "1" : "0"),
            Entry(Setting::KeepChunks, settings.KeepChunks ? "1" : "0")};
}

const char* PresetSection()
{
    return Key(Setting::Preset).Section;
}

presets::PresetNumbers NumbersOf(const PassParameterState& state)
{
    return {state.PassCount, state.Passes, state.Restoration};
}

// The suggested preset that the exit preset's recorded name shows, if it is still listed under
// that very name: its records were then the preset's, scaled for the rate of that time.
const engine::SuggestedPreset* SuggestedShown(const platform::SettingsStore& store,
                                              const std::string& shown)
{
    const auto entry = presets::FindPreset(store, shown);
    // The exact comparison matters after an edit: a recorded name ending in " (modified)" is not
    // the preset's own name, so the result is null and the edited records are not scaled as if
    // untouched.
    return entry && entry->Suggested != nullptr && entry->Name == shown ? entry->Suggested
                                                                        : nullptr;
}

// The preset's value; saving the exit preset records the name the title showed first.
std::vector<platform::SettingsStore::Entry> PresetEntries(const std::string& name,
                                                          const PassParameterState& state)
{
    std::vector<platform::SettingsStore::Entry> entries;
    if (name == texts::kExitPreset) {
        entries.push_back(Entry(Setting::LastPreset, state.ShownName()));
    }
    entries.push_back({PresetSection(), name, presets::FormatPreset(NumbersOf(state))});
    return entries;
}

} // namespace

PresetStore::PresetStore(std::string settingsPath)
    : path_(std::move(settingsPath))
{}

WindowSettings PresetStore::ReadSettings() const
{
    const platform::SettingsStore store(path_);
    WindowSettings settings;
    settings.CurrentPath = ReadText(store, Setting::CurrentPath);
    settings.TempDir = ReadText(store, Setting::TempDir);
    settings.HelpHints = ReadInteger(store, Setting::HelpHints) != 0;
    settings.KeepChunks = ReadInteger(store, Setting::KeepChunks) != 0;
    return settings;
}

void PresetStore::WriteSettings(const WindowSettings& settings) const
{
    platform::SettingsStore(path_).WriteStrings(SettingsEntries(settings));
}

bool PresetStore::RestoreSettings() const
{
    const WindowSettings settings = ReadSettings();
    std::error_code ignored;
    // With an error code instead of an exception, a directory that is gone leaves the process
    // where it is. The hints setting is returned for the caller to apply.
    std::filesystem::current_path(settings.CurrentPath, ignored);
    platform::SetTempDirectory(settings.TempDir);
    platform::SetKeepChunks(settings.KeepChunks);
    return settings.HelpHints;
}

void PresetStore::StoreAtExit(bool hintsShown, PassParameterState& state) const
{
    WindowSettings settings;
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    // A stored "." makes the next RestoreSettings stay in the directory the program was started
    // in.
    settings.CurrentPath = error ? "." : current.string();
    settings.TempDir = platform::TempDirectory();
    settings.HelpHints = hintsShown;
    settings.KeepChunks = platform::KeepChunks();
    std::vector<platform::SettingsStore::Entry> entries = SettingsEntries(settings);
    // Settings and preset go out in a single WriteStrings call. The temporary vector lives until
    // the loop ends, so its entries can be moved from.
    for (platform::SettingsStore::Entry& entry : PresetEntries(texts::kExitPreset, state)) {
        entries.push_back(std::move(entry));
    }
    platform::SettingsStore(path_).WriteStrings(entries);
    // Renamed last: PresetEntries has to read the old title for LastPreset, or the next Load could
    // not tell that the records held the defaults or a suggested preset.
    state.NameTitle(texts::kExitPreset);
}

std::vector<presets::PresetEntry> PresetStore::Entries() const
{
    return presets::ListPresets(platform::SettingsStore(path_));
}

bool PresetStore::Load(const std::string& name, PassParameterState& state) const
{
    const platform::SettingsStore store(path_);
    const auto entry = presets::FindPreset(store, name);
    if (!entry) {
        return false;
    }
    const auto numbers = presets::EntryNumbers(*entry, state.SampleRate, NumbersOf(state));
    // The state is still untouched here, so both failing returns leave the set in use and its
    // title as they were.
    if (!numbers) {
        return false;
    }
    state.PassCount = numbers->PassCount;
    state.Passes = numbers->Passes;
    state.Restoration = numbers->Restoration;
    state.AtDefaults = false;
    state.AtSuggested = entry->Suggested;
    if (entry->Suggested != nullptr) {
        state.NameTitle(entry->Name);
    } else if (name == texts::kExitPreset) {
        const std::string shown = ReadText(store, Setting::LastPreset);
        // A LastPreset of "Defaults" becomes the title and sets AtDefaults, so AdoptSampleRate
        // recomputes the records for a source of another rate; "Defaults (modified)" restores that
        // title with the flag clear. An empty one gives the exit preset's own name.
        state.NameTitle(shown.empty() ? name : shown);
        state.AtDefaults = shown == texts::kDefaults;
        state.AtSuggested = SuggestedShown(store, shown);
    } else {
        state.NameTitle(name);
    }
    return true;
}

void PresetStore::Save(const std::string& name, PassParameterState& state) const
{
    platform::SettingsStore(path_).WriteStrings(PresetEntries(name, state));
    // Comes after PresetEntries, which may still need the old title, and drops a modified mark
    // along with it.
    state.NameTitle(name);
    // The title now names a stored preset, whose numbers must stay those shown.
    state.AtSuggested = nullptr;
}

void PresetStore::Delete(const std::string& name, PassParameterState& state) const
{
    platform::SettingsStore(path_).DeleteValue(PresetSection(), name);
    const std::string shown = state.ShownName();
    // With AtSuggested set, the title stands for the suggested preset, not the stored one just
    // deleted; with another name shown, the deletion does not concern the title.
    if (state.AtSuggested != nullptr || !engine::SamePresetName(shown, name)) {
        return;
    }
    // As the list shows it, read again: a file that could not be written still holds the preset.
    const auto listed = presets::FindPreset(platform::SettingsStore(path_), shown);
    // If the shown name now leads to a suggested preset, the title would promise that preset's
    // numbers while the records still hold the deleted one's, so it is marked. Finding nothing, or
    // a stored preset, leaves the title alone.
    if (listed && listed->Suggested != nullptr) {
        state.MarkModified();
    }
}

} // namespace ui
