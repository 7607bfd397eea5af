// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// Who a store is opened for.
enum class SettingsAccess
{
    // The window, which owns the file: a damaged file is set aside and the store starts empty.
    ReadWrite,
    // Any other program: the file is never created, written, renamed or set aside, and a
    // damaged file is read up to its first damaged line.
    ReadOnly,
};

// What is wrong with the first line of a settings file that cannot be parsed.
enum class SettingsDamageKind
{
    NotUtf8,          // bytes that are not well-formed UTF-8
    ControlCharacter, // a NUL or another control character, a carriage return inside a line
    BadHeader,        // a "[" without its "]", or text after it
    NoEquals,         // neither a header, a comment nor "name=value"
};

struct SettingsDamage
{
    std::size_t line = 0; // from 1
    SettingsDamageKind kind = SettingsDamageKind::NotUtf8;
};

// The program's settings: one UTF-8 file of "[Section]" headers and "name=value" lines. Section
// and value names are matched without regard to ASCII letter case; a text that holds characters
// the format uses is written with backslash escapes, so every byte string comes back as written.
//
// One object is one use of the settings: construction reads the whole file, every write replaces
// it at once (a temporary file beside it renamed over it), destruction holds nothing to close.
// Two objects open at the same time each write their own view. Reading takes time in proportion
// to the file's size, however many values it holds. No call throws. Main thread only.
class SettingsStore
{
public:
    // Reads the file at path. A missing file gives an empty store. A file that cannot be parsed
    // is, for ReadWrite, renamed to "<name>.damaged-<date>-<time>" beside it and the store starts
    // empty; for ReadOnly, read up to the damaged line and left as it is. A file that exists but
    // cannot be read, or a damaged one that could not be moved aside, gives an empty store whose
    // writes all fail, so the file is never replaced by less than it held. Every write of a
    // ReadOnly store fails.
    explicit SettingsStore(std::string path = DefaultSettingsPath(),
                           SettingsAccess access = SettingsAccess::ReadWrite);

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

    // The first damaged line of the file as read, nullopt when it parsed whole (or was missing).
    const std::optional<SettingsDamage>& Damage() const { return damage_; }

    // The file read and written: the path given, its symbolic links followed.
    const std::string& Path() const { return path_; }

private:
    struct Value
    {
        std::string name;
        std::string text;
    };

    // Names are looked up by their case-folded spelling, so that a file of many values loads
    // and is searched in linear time.
    struct Section
    {
        std::string name;
        std::vector<Value> values;
        std::unordered_map<std::string, std::size_t> index; // folded name -> position in values
    };

    void Load(SettingsAccess access);
    std::optional<SettingsDamage> Parse(std::string_view text);
    Section& SectionNamed(const std::string& name);
    void Store(const std::string& section, const std::string& name, const std::string& value);
    bool Save() const;
    const Section* FindSection(const std::string& name) const;
    const Value* Find(const std::string& section, const std::string& name) const;

    std::string path_;
    std::vector<Section> sections_;
    std::unordered_map<std::string, std::size_t> sectionIndex_; // folded name -> position
    std::optional<SettingsDamage> damage_;
    bool writable_ = true;
};

} // namespace platform
