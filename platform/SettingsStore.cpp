// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsStore.h"

#include "FileServices.h"
#include "Utf8.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <pwd.h>
#include <string_view>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

char FoldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

void AppendHexEscape(std::string& out, unsigned char b)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    out += "\\x";
    out += digits[b >> 4];
    out += digits[b & 0x0F];
}

// Writes any byte string so that it reads back unchanged and the file stays plain UTF-8 text:
// bytes that are not well-formed UTF-8, and C1 controls, become \xHH byte by byte.
std::string Escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x80) {
            const std::size_t length = Utf8Length(text, i);
            const bool c1Control =
                b == 0xC2 && length == 2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
            if (length == 0 || c1Control) {
                AppendHexEscape(out, b);
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        const bool atEdge = i == 0 || i + 1 == text.size();
        switch (b) {
        case '\\':
        case '=':
        case '[':
        case ']':
            out += '\\';
            out += static_cast<char>(b);
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case ' ':
            // Blanks around a field are trimmed when read, so edge blanks must be spelled out.
            out += atEdge ? "\\s" : " ";
            break;
        case ';':
        case '#':
            if (i == 0) {
                out += '\\';
            }
            out += static_cast<char>(b);
            break;
        default:
            if (b < 0x20 || b == 0x7F) {
                AppendHexEscape(out, b);
            } else {
                out += static_cast<char>(b);
            }
        }
        ++i;
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A backslash that starts no known escape stands for itself, so a hand-typed path such as
// "C:\tmp\x" costs nothing worse than a changed character.
std::string Unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[i + 1];
        switch (next) {
        case '\\':
        case '=':
        case '[':
        case ']':
        case ';':
        case '#':
            out += next;
            ++i;
            break;
        case 'n':
            out += '\n';
            ++i;
            break;
        case 'r':
            out += '\r';
            ++i;
            break;
        case 't':
            out += '\t';
            ++i;
            break;
        case 's':
            out += ' ';
            ++i;
            break;
        case 'x':
            if (i + 3 < text.size() && HexDigit(text[i + 2]) >= 0 && HexDigit(text[i + 3]) >= 0) {
                out += static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
                i += 3;
            } else {
                out += '\\';
            }
            break;
        default:
            out += '\\';
        }
    }
    return out;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    return s;
}

std::string_view TrimRight(std::string_view s)
{
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Position of the first occurrence of c that no backslash escapes, npos when there is none.
std::size_t FindUnescaped(std::string_view s, char c, std::size_t from = 0)
{
    for (std::size_t i = from; i < s.size(); ++i) {
        if (s[i] == '\\') {
            ++i;
        } else if (s[i] == c) {
            return i;
        }
    }
    return std::string_view::npos;
}

// What keeps a line from being text we would write ourselves: raw control characters other than
// tab, a carriage return (the line's own end is gone by now), or bytes that are not well-formed
// UTF-8.
std::optional<SettingsDamageKind> TextFault(std::string_view line)
{
    for (std::size_t i = 0; i < line.size();) {
        const auto b = static_cast<unsigned char>(line[i]);
        if ((b < 0x20 && b != '\t') || b == 0x7F) {
            return SettingsDamageKind::ControlCharacter;
        }
        const std::size_t length = Utf8Length(line, i);
        if (length == 0) {
            return SettingsDamageKind::NotUtf8;
        }
        i += length;
    }
    return std::nullopt;
}

std::string Folded(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded) {
        c = FoldCase(c);
    }
    return folded;
}

// The whole file; nullopt when it could not be read to its end.
std::optional<std::string> ReadAll(ByteStream& in)
{
    std::string text;
    char block[65536];
    for (;;) {
        const std::size_t n = in.Read(block, sizeof block);
        text.append(block, n);
        if (n < sizeof block) {
            return in.Error() ? std::nullopt : std::optional<std::string>(std::move(text));
        }
    }
}

// Moves a file we cannot parse out of the way under a name no other file has, so nothing a
// user might still want is overwritten or deleted.
bool SetAside(const std::string& path)
{
    char stamp[32] = "unknown";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) != nullptr) {
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    }
    return Files().MoveAside(path, std::string(".damaged-") + stamp).has_value();
}

} // namespace

SettingsStore::SettingsStore(std::string path, SettingsAccess access)
    : path_(std::move(path))
{
    try {
        Load(access);
    } catch (...) {
        sections_.clear();
        sectionIndex_.clear();
        writable_ = false;
    }
    if (access == SettingsAccess::ReadOnly) {
        writable_ = false;
    }
}

std::string SettingsStore::DefaultSettingsPath()
{
    try {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        std::string base;
        if (config != nullptr && config[0] == '/') {
            base = config;
        } else {
            const char* home = std::getenv("HOME");
            if (home == nullptr || home[0] == '\0') {
                const passwd* entry = ::getpwuid(::getuid());
                home = entry != nullptr ? entry->pw_dir : nullptr;
            }
            base = std::string(home != nullptr ? home : ".") + "/.config";
        }
        return base + "/Quorvane/Tamrel.ini";
    } catch (...) {
        return {};
    }
}

void SettingsStore::Load(SettingsAccess access)
{
    // Reads and writes go to the file a symbolic link leads to, so the link stays and a damaged
    // file behind it is the one kept aside.
    path_ = LinkTarget(path_);
    const auto in = Files().OpenRead(path_);
    if (!in) {
        // A missing file (or a missing directory) is the first run; anything else is a file
        // we must not replace with less than it holds.
        writable_ = errno == ENOENT || errno == ENOTDIR;
        return;
    }
    const std::optional<std::string> text = ReadAll(*in);
    if (!text) {
        writable_ = false;
        return;
    }
    damage_ = Parse(*text);
    if (damage_ && access == SettingsAccess::ReadWrite) {
        sections_.clear();
        sectionIndex_.clear();
        writable_ = SetAside(path_);
    }
}

std::optional<SettingsDamage> SettingsStore::Parse(std::string_view rest)
{
    if (rest.starts_with(kByteOrderMark)) {
        rest.remove_prefix(kByteOrderMark.size());
    }
    Section* current = nullptr;
    for (std::size_t number = 1; !rest.empty(); ++number) {
        // A last line without its newline (a file cut short, or edited by hand) is taken as it
        // stands.
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (const auto fault = TextFault(line)) {
            return SettingsDamage{number, *fault};
        }
        line = TrimRight(TrimLeft(line));
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }

        std::string sectionName;
        const bool isHeader = line.front() == '[';
        if (isHeader) {
            const std::size_t close = FindUnescaped(line, ']', 1);
            if (close + 1 != line.size() ||
                FindUnescaped(line.substr(0, close), '[', 1) != std::string_view::npos) {
                return SettingsDamage{number, SettingsDamageKind::BadHeader};
            }
            sectionName = Unescape(TrimRight(TrimLeft(line.substr(1, close - 1))));
        }
        if (isHeader || current == nullptr) {
            // Values before any header belong to the nameless section, written back as "[]";
            // a header repeated further down adds to the section it names.
            current = &SectionNamed(sectionName);
            if (isHeader) {
                continue;
            }
        }

        const std::size_t equals = FindUnescaped(line, '=');
        if (equals == std::string_view::npos) {
            return SettingsDamage{number, SettingsDamageKind::NoEquals};
        }
        std::string name = Unescape(TrimRight(line.substr(0, equals)));
        // The first of several spellings wins; the others go at the next write.
        if (current->index.try_emplace(Folded(name), current->values.size()).second) {
            current->values.push_back(
                Value{std::move(name), Unescape(TrimLeft(line.substr(equals + 1)))});
        }
    }
    return std::nullopt;
}

SettingsStore::Section& SettingsStore::SectionNamed(const std::string& name)
{
    const auto [at, added] = sectionIndex_.try_emplace(Folded(name), sections_.size());
    if (added) {
        sections_.push_back(Section{name, {}, {}});
    }
    return sections_[at->second];
}

bool SettingsStore::Save() const
{
    if (!writable_) {
        return false;
    }
    std::string text;
    for (const Section& section : sections_) {
        if (!text.empty()) {
            text += '\n';
        }
        text += '[' + Escape(section.name) + "]\n";
        for (const Value& value : section.values) {
            text += Escape(value.name) + '=' + Escape(value.text) + '\n';
        }
    }
    return Files().WriteWholeFile(path_, text, NewFileAccess::OwnerOnly);
}

const SettingsStore::Section* SettingsStore::FindSection(const std::string& name) const
{
    const auto at = sectionIndex_.find(Folded(name));
    return at == sectionIndex_.end() ? nullptr : &sections_[at->second];
}

const SettingsStore::Value* SettingsStore::Find(const std::string& section,
                                                const std::string& name) const
{
    const Section* s = FindSection(section);
    if (s == nullptr) {
        return nullptr;
    }
    const auto at = s->index.find(Folded(name));
    return at == s->index.end() ? nullptr : &s->values[at->second];
}

std::string SettingsStore::ReadString(const std::string& section,
                                      const std::string& name,
                                      const std::string& fallback) const
{
    try {
        const Value* value = Find(section, name);
        return value != nullptr ? value->text : fallback;
    } catch (...) {
        return fallback;
    }
}

int SettingsStore::ReadInteger(const std::string& section,
                               const std::string& name,
                               int fallback) const
{
    const Value* value = nullptr;
    try {
        value = Find(section, name);
    } catch (...) {
        return fallback;
    }
    if (value == nullptr) {
        return fallback;
    }
    std::string_view text(value->text);
    // from_chars takes a minus sign but not a plus; "+-1" must still be refused.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) {
            return fallback;
        }
    }
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return fallback;
    }
    return number;
}

void SettingsStore::Store(const std::string& section,
                          const std::string& name,
                          const std::string& value)
{
    Section& target = SectionNamed(section);
    const auto [at, added] = target.index.try_emplace(Folded(name), target.values.size());
    if (added) {
        target.values.push_back(Value{name, value});
    } else {
        target.values[at->second] = Value{name, value};
    }
}

bool SettingsStore::WriteString(const std::string& section,
                                const std::string& name,
                                const std::string& value)
{
    try {
        Store(section, name, value);
        return Save();
    } catch (...) {
        return false;
    }
}

bool SettingsStore::WriteStrings(const std::vector<Entry>& entries)
{
    try {
        for (const Entry& entry : entries) {
            Store(entry.Section, entry.Name, entry.Text);
        }
        return Save();
    } catch (...) {
        return false;
    }
}

bool SettingsStore::WriteInteger(const std::string& section, const std::string& name, int value)
{
    try {
        return WriteString(section, name, std::to_string(value));
    } catch (...) {
        return false;
    }
}

std::vector<std::string> SettingsStore::ValueNames(const std::string& section) const
{
    try {
        std::vector<std::string> names;
        if (const Section* s = FindSection(section)) {
            for (const Value& value : s->values) {
                names.push_back(value.name);
            }
        }
        return names;
    } catch (...) {
        return {};
    }
}

bool SettingsStore::DeleteValue(const std::string& section, const std::string& name)
{
    try {
        const auto found = sectionIndex_.find(Folded(section));
        if (found == sectionIndex_.end()) {
            return false;
        }
        Section& s = sections_[found->second];
        const auto at = s.index.find(Folded(name));
        if (at == s.index.end()) {
            return false;
        }
        const std::size_t removed = at->second;
        s.values.erase(s.values.begin() + static_cast<std::ptrdiff_t>(removed));
        s.index.erase(at);
        // The values after it moved up by one.
        for (auto& entry : s.index) {
            entry.second -= entry.second > removed ? 1 : 0;
        }
    } catch (...) {
        return false;
    }
    try {
        Save();
    } catch (...) {
    }
    return true;
}

} // namespace platform
