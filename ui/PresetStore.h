// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SettingsStore.h"
#include "presets/PresetList.h"
#include "ui/PassParameterState.h"

#include <string>
#include <vector>

namespace ui {

// The settings the window reads at start-up and writes at exit (ui/SettingKeys.h has every key,
// its default and its form).
struct WindowSettings
{
    std::string CurrentPath = ".";
    std::string TempDir; // empty for the system's temporary directory
    bool HelpHints = true;
    bool KeepChunks = false;
};

// The window's settings and presets over the settings store. Each call is one use of the
// store: it reads the file and writes it back at each change, holding nothing in between. Main
// thread only; nothing here reports or throws (a store that cannot be written keeps the file as
// it was).
class PresetStore
{
public:
    explicit PresetStore(std::string settingsPath = platform::SettingsStore::DefaultSettingsPath());

    // Missing values read as their defaults; a stored Temp Dir longer than the setting holds is
    // ignored.
    WindowSettings ReadSettings() const;
    // Also rewrites "Version" and "Current Disk".
    void WriteSettings(const WindowSettings& settings) const;

    // Start-up: reads the settings and makes them current: the stored directory becomes the
    // current one (one that cannot be entered is ignored, without a message) and the temporary
    // directory is set. Returns whether the window shows its hints.
    bool RestoreSettings() const;
    // Exit: writes the current directory, the temporary directory and the hint state, and saves
    // state as the exit preset, as Save does, all in one write of the file.
    void StoreAtExit(bool hintsShown, PassParameterState& state) const;

    // The presets the window lists: the suggested ones first, then the stored ones
    // alphabetically without regard to letter case (presets::ListPresets).
    std::vector<presets::PresetEntry> Entries() const;

    // Loads the listed preset of that name (a stored one before a suggested one of the same
    // name). A suggested preset gives its pass count and its passes scaled for state.SampleRate,
    // and its model-based passes, titled with its own name, and AtSuggested names it. A stored
    // preset's numbers are read into state as far as they go and titled with the name; for the exit
    // preset, with the name recorded with it, and AtDefaults (AtSuggested) set exactly when that
    // name is "Defaults" (a suggested preset's name that no stored preset takes). Any other stored
    // preset's records were made for a rate not known here, so it clears both. False, leaving state
    // as it was, when there is no such preset or its stored value is empty.
    bool Load(const std::string& name, PassParameterState& state) const;

    // Stores state's pass count, all nine numbers and the model-based passes under the name
    // (replacing a stored preset of that name in any letter case) and titles state with the name.
    // Saving the exit preset records the name the title showed first. AtDefaults is left as it is;
    // AtSuggested is cleared, as the records are now the stored preset's. A suggested preset is
    // never stored: saving under its name makes a stored preset of the user's, listed in its place.
    void Save(const std::string& name, PassParameterState& state) const;

    // Removes the stored preset; nothing happens when there is none (a suggested one stays).
    // The title and the records stay as they are, but for one case: where the title named the
    // deleted preset and a suggested preset of that name is listed again in its place, the
    // title would now name that preset over records that are not its own, so it is marked
    // modified.
    void Delete(const std::string& name, PassParameterState& state) const;

private:
    std::string path_;
};

} // namespace ui
