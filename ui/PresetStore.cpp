#include "PresetStore.h"

#include "platform/TempDirectory.h"
#include "ui/PresetValue.h"
#include "ui/SettingKeys.h"
#include "ui/WindowTexts.h"
#include "version/Version.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace ui {

namespace {

// The value's text by its key's form; the key's default when missing or not of that form.
std::string ReadText(const platform::SettingsStore& store, Setting setting)
{
    const SettingKey& key = Key(setting);
    std::string text = store.ReadString(key.Section, key.Name, key.Default);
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
    return {Entry(Setting::CurrentDisk, Key(Setting::CurrentDisk).Default),
            Entry(Setting::CurrentPath, settings.CurrentPath),
            Entry(Setting::TempDir, settings.TempDir),
            Entry(Setting::Version, version::kVersionText),
            Entry(Setting::HelpHints, settings.HelpHints ? "1" : "0")};
}

// ASCII letters without regard to case, as the store matches names; other bytes as they are.
bool CaselessLess(const std::string& a, const std::string& b)
{
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(), [&lower](char x, char y) {
            return lower(static_cast<unsigned char>(x)) < lower(static_cast<unsigned char>(y));
        });
}

const char* PresetSection()
{
    return Key(Setting::Preset).Section;
}

// The preset's value; saving the exit preset records the name the title showed first.
std::vector<platform::SettingsStore::Entry> PresetEntries(const std::string& name,
                                                          const PassParameterState& state)
{
    std::vector<platform::SettingsStore::Entry> entries;
    if (name == texts::kExitPreset) {
        entries.push_back(
            Entry(Setting::LastPreset, state.Title().substr(std::strlen(texts::kTitlePrefix))));
    }
    entries.push_back({PresetSection(), name, FormatPreset(state)});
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
    std::filesystem::current_path(settings.CurrentPath, ignored);
    platform::SetTempDirectory(settings.TempDir);
    return settings.HelpHints;
}

void PresetStore::StoreAtExit(bool hintsShown, PassParameterState& state) const
{
    WindowSettings settings;
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    settings.CurrentPath = error ? "." : current.string();
    settings.TempDir = platform::TempDirectory();
    settings.HelpHints = hintsShown;
    std::vector<platform::SettingsStore::Entry> entries = SettingsEntries(settings);
    for (platform::SettingsStore::Entry& entry : PresetEntries(texts::kExitPreset, state)) {
        entries.push_back(std::move(entry));
    }
    platform::SettingsStore(path_).WriteStrings(entries);
    state.NameTitle(texts::kExitPreset);
}

std::vector<std::string> PresetStore::Names() const
{
    std::vector<std::string> names = platform::SettingsStore(path_).ValueNames(PresetSection());
    std::stable_sort(names.begin(), names.end(), CaselessLess);
    return names;
}

bool PresetStore::Load(const std::string& name, PassParameterState& state) const
{
    const platform::SettingsStore store(path_);
    const std::string value = store.ReadString(PresetSection(), name, "");
    if (value.empty()) {
        return false;
    }
    ReadPreset(value, state);
    if (name == texts::kExitPreset) {
        const std::string shown = ReadText(store, Setting::LastPreset);
        state.NameTitle(shown.empty() ? name : shown);
        state.AtDefaults = shown == texts::kDefaults;
    } else {
        state.NameTitle(name);
        state.AtDefaults = false;
    }
    return true;
}

void PresetStore::Save(const std::string& name, PassParameterState& state) const
{
    platform::SettingsStore(path_).WriteStrings(PresetEntries(name, state));
    state.NameTitle(name);
}

void PresetStore::Delete(const std::string& name) const
{
    platform::SettingsStore(path_).DeleteValue(PresetSection(), name);
}

} // namespace ui
