// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "presets/PresetList.h"

#include <array>
#include <cstddef>

namespace ui {

// How a stored value's text is read and written.
enum class ValueForm
{
    Integer,       // decimal text; a text that is no whole number reads as the default
    Text,          // any text, back as written
    TempDirectory, // text of at most platform::kMaxTempDirectoryLength characters; a longer one
                   // reads as the default
    PresetNumbers, // the ten numbers of a preset, as presets/PresetValue.h writes and reads them
};

// When the window reads and writes a value.
enum class ValueUse
{
    StartAndExit,   // read at start-up, written at exit
    ExitOnly,       // written at exit, never read
    WithExitPreset, // written with the preset "Last exit", read when it is loaded
    OnePerPreset,   // written, read and deleted by the preset commands
};

struct SettingKey
{
    const char* Section;
    const char* Name;    // null for the presets: each value is named by its preset
    const char* Default; // what a missing value reads as
    ValueForm Form;
    ValueUse Use;
};

enum class Setting
{
    CurrentDisk,
    CurrentPath,
    TempDir,
    Version,
    HelpHints,
    KeepChunks,
    LastPreset,
    Preset,
};

// Every value the window keeps in the settings store, in the order of Setting.
inline constexpr std::array<SettingKey, 8> kSettingKeys = {{
    // There are no drive numbers here: always written as 99, the number that names no drive.
    {"Path", "Current Disk", "99", ValueForm::Integer, ValueUse::ExitOnly},
    // The current directory at exit, made current again at the next start.
    {"Path", "Current Path", ".", ValueForm::Text, ValueUse::StartAndExit},
    // The directory for temporary files; empty for the system's.
    {"Path", "Temp Dir", "", ValueForm::TempDirectory, ValueUse::StartAndExit},
    // "Version " and the program's version, rewritten at every exit.
    {"Path", "Version", "", ValueForm::Text, ValueUse::ExitOnly},
    // 0 when the window's hints were off at exit; any other number shows them.
    {"Path", "Help Hints", "1", ValueForm::Integer, ValueUse::StartAndExit},
    // 1 when jobs keep the source's other chunks in the target; 0 (or missing) drops them.
    {"Path", "Keep Chunks", "0", ValueForm::Integer, ValueUse::StartAndExit},
    // The name the title showed after "Tamrel - " when the exit preset was saved.
    {"Path", "Last preset", "", ValueForm::Text, ValueUse::WithExitPreset},
    // One value per preset, named as the user typed the name.
    {presets::kPresetSection, nullptr, "", ValueForm::PresetNumbers, ValueUse::OnePerPreset},
}};

constexpr const SettingKey& Key(Setting setting)
{
    return kSettingKeys[static_cast<std::size_t>(setting)];
}

} // namespace ui
