#pragma once

#include "platform/SettingsStore.h"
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

    // The stored presets' names, alphabetical without regard to letter case.
    std::vector<std::string> Names() const;

    // Reads the preset's numbers into state as far as they go and titles it with the name; for
    // the exit preset, with the name recorded with it, and AtDefaults set exactly when that name
    // is "Defaults". A preset's records were made for a rate not known here, so loading any other
    // preset clears AtDefaults. False, leaving state as it was, when there is no such preset or
    // its value is empty.
    bool Load(const std::string& name, PassParameterState& state) const;

    // Stores state's pass count and all nine numbers under the name (replacing a preset of that
    // name in any letter case) and titles state with the name. Saving the exit preset records
    // the name the title showed first.
    void Save(const std::string& name, PassParameterState& state) const;

    // Removes the preset; nothing happens when there is none.
    void Delete(const std::string& name) const;

private:
    std::string path_;
};

} // namespace ui
