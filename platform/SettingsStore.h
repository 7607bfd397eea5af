// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace platform {

// The program's settings: one UTF-8 file of "[Section]" headers and "name=value" lines. Section
// and value names are matched without regard to ASCII letter case; a text that holds characters
// the format uses is written with backslash escapes, so every byte string comes back as written.
//
// One object is one use of the settings: construction reads the whole file, every write replaces
// it at once (a temporary file beside it renamed over it), destruction holds nothing to close.
// Two objects open at the same time each write their own view. No call throws. Main thread only.
class SettingsStore
{
public:
    // Reads the file at path. A missing file gives an empty store. A file that cannot be parsed
    // is renamed to "<name>.damaged-<date>-<time>" beside it and the store starts empty. A file
    // that exists but cannot be read, or a damaged one that could not be moved aside, gives an
    // empty store whose writes all fail, so the file is never replaced by less than it held.
    explicit SettingsStore(std::string path = DefaultSettingsPath());

    // $XDG_CONFIG_HOME/Quorvane/Tamrel.ini, or ~/.config/Quorvane/Tamrel.ini when XDG_CONFIG_HOME
    // is unset, empty or not an absolute path.
    static std::string DefaultSettingsPath();

    // The value's text, or fallback when the section or the value does not exist.
    std::string ReadString(const std::string& section,
                           const std::string& name,
                           const std::string& fallback) const;

    // The text read as a whole decimal number (optional sign, digits, nothing else, within int);
    // fallback otherwise or when missing.
    int ReadInteger(const std::string& section, const std::string& name, int fallback) const;

    // Stores the value, replacing one of that name in any letter case (the new spelling is kept,
    // at the old place), and writes the file. False when the file could not be written; the
    // value is then still held by this object for later reads.
    bool WriteString(const std::string& section, const std::string& name, const std::string& value);

    // One value for WriteStrings.
    struct Entry
    {
        std::string Section;
        std::string Name;
        std::string Text;
    };

    // Stores every value as WriteString does, in order, and writes the file once: each write
    // waits for the disk to take it, which a program's exit must not do many times over.
    bool WriteStrings(const std::vector<Entry>& entries);

    // Stores the number as decimal text, as WriteString does.
    bool WriteInteger(const std::string& section, const std::string& name, int value);

    // Names of the section's values in file order; empty when the section does not exist.
    std::vector<std::string> ValueNames(const std::string& section) const;

    // Removes the value (any letter case) and writes the file; true if there was one, whether or
    // not the file could then be written. Nothing is written when there was none.
    bool DeleteValue(const std::string& section, const std::string& name);

private:
    struct Value
    {
        std::string name;
        std::string text;
    };

    struct Section
    {
        std::string name;
        std::vector<Value> values;
    };

    void Load();
    void Store(const std::string& section, const std::string& name, const std::string& value);
    bool Save() const;
    const Value* Find(const std::string& section, const std::string& name) const;

    std::string path_;
    std::vector<Section> sections_;
    bool writable_ = true;
};

} // namespace platform
