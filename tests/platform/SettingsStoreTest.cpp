// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SettingsStore.h"

#include "FaultyFileServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::SettingsStore;

// Returns the raw bytes, so comparisons also cover line ends and NUL bytes. A file that cannot be
// opened comes back as an empty string, the same as an empty file; tests that need to tell the two
// apart check existence separately.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Puts bytes in place without going through the store, replacing what was there. The stream is a
// temporary, so it is flushed and closed at the end of the statement and a store opened on the
// next line sees the full content.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Lists the directory itself, not its subdirectories. Tests compare the result with an exact list,
// which is how leftover temporary files or unexpected copies come to light.
std::vector<std::string> Entries(const fs::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order, so sorting makes exact comparison possible. The
    // order is by byte value, which puts upper case first: "Tamrel.ini" comes before "old".
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const fs::path& path)
{
    struct stat st
    {
    };

    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // The mask drops the file type bits and keeps the permissions plus the set-id and sticky bits,
    // so a regular file with owner read and write compares equal to 0600.
    return st.st_mode & 07777;
}

// Whether the file is text any editor shows line by line: no control characters but the line
// ends, none of the C1 range either (U+0085 breaks lines in some editors).
bool IsPlainLines(const std::string& text)
{
    // A tab or carriage return counts as a control character here, so a text holding one passes
    // only if the store wrote it in escaped form.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        const bool control = (b < 0x20 && b != '\n') || b == 0x7F;
        // In UTF-8 the characters U+0080 to U+009F are the byte 0xC2 followed by 0x80 to 0x9F. So
        // C2 85 is refused, while C2 A0 passes. The size check keeps a final 0xC2 from reading
        // past the end.
        const bool c1 =
            b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if (control || c1) {
            return false;
        }
    }
    return true;
}

// The tables of cases below show each case by its label in test names and failure reports.
template <typename Case>
concept Labelled = requires(const Case& c)
{
    // Having a member called label is the whole requirement, so a new case struct gets readable
    // failure output just by declaring one.
    c.label;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as the case structs. The constraint keeps it from competing for types without a label.
template <Labelled Case> void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.label;
}

// A fresh directory per test; the settings file is "Tamrel.ini" inside it.
class SettingsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in the buffer it is given, so the pattern must
        // be a mutable string, and it holds the real directory name only after the call succeeds.
        std::string pattern = (fs::path(::testing::TempDir()) / "settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        file_ = dir_ / "Tamrel.ini";
    }

    // Gives the owner full access to what a test left behind before deleting it, so that a file or
    // directory with reduced permissions does not block the removal. Errors go into a local code
    // and do not fail the test.
    void TearDown() override
    {
        std::error_code error;
        // The iterator descends into a directory when it advances, after the loop body has run, so
        // a subdirectory is made accessible before its content is listed.
        for (const auto& entry : fs::recursive_directory_iterator(dir_, error)) {
            ::chmod(entry.path().c_str(), 0700);
        }
        ::chmod(dir_.c_str(), 0700);
        fs::remove_all(dir_, error);
    }

    // Finds files the store moved aside by their name prefix. The part after the prefix is left
    // open, so tests depend on the number and content of the copies and not on how their names are
    // made unique.
    std::vector<std::string> DamagedCopies() const
    {
        std::vector<std::string> found;
        for (const std::string& name : Entries(dir_)) {
            if (name.starts_with("Tamrel.ini.damaged-")) {
                found.push_back(name);
            }
        }
        return found;
    }

    // Both paths are set in SetUp, so a derived fixture must call the base SetUp before it uses
    // them.
    fs::path dir_;
    fs::path file_;
};

// ---- Round trip of texts that the format has to escape ----

struct RoundTripCase
{
    const char* label;
    // The test uses this text twice, as a value name and as a section name, so each case covers
    // the escaping rules of both places.
    std::string name;
    std::string value;
};

class RoundTrip : public SettingsStoreTest, public ::testing::WithParamInterface<RoundTripCase>
{
};

// Writes with one store, then reads with a second one. The inner scope ends the first store, so
// the later expectations can be met only from the file and not from values held in memory.
TEST_P(RoundTrip, NameValueAndSectionComeBackAsWritten)
{
    const RoundTripCase& c = GetParam();
    {
        SettingsStore store(file_.string());
        ASSERT_TRUE(store.WriteString("Presets", c.name, c.value));
        // Neighbours on both sides show a text that leaked into the next line or section.
        ASSERT_TRUE(store.WriteString("Presets", "after", "sentinel"));
        // The same odd text now serves as a section header. For the empty_name case this means a
        // section with an empty name, which must also survive the trip.
        ASSERT_TRUE(store.WriteString(c.name, "key", c.value));
        ASSERT_TRUE(store.WriteString("Zed", "z", "1"));
    }
    // Checked on the raw file: the cases with tabs, carriage returns, NUL or C1 characters must
    // not reach the disk as they are, and neither may their line breaks split an entry, which the
    // reads below would show.
    EXPECT_TRUE(IsPlainLines(ReadFile(file_)));
    SettingsStore store(file_.string());
    EXPECT_EQ(store.ReadString("Presets", c.name, "<missing>"), c.value);
    EXPECT_EQ(store.ValueNames("Presets"), (std::vector<std::string>{c.name, "after"}));
    EXPECT_EQ(store.ReadString("Presets", "after", "<missing>"), "sentinel");
    EXPECT_EQ(store.ReadString(c.name, "key", "<missing>"), c.value);
    EXPECT_EQ(store.ReadString("Zed", "z", "<missing>"), "1");
    // A text written without proper escaping could make the store's own file look damaged on
    // reopening; a copy set aside would show that.
    EXPECT_TRUE(DamagedCopies().empty());
}

// The explicit length 9 in the controls case keeps the bytes after the embedded NUL, where a plain
// literal would stop at "nul". The labels become part of the test names, so they must be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    OddTexts,
    RoundTrip,
    ::testing::Values(RoundTripCase{"plain", "Rock", "2,300,50,80,60,20,65,20,6,65"},
                      RoundTripCase{"equals", "a=b", "x=y=z"},
                      RoundTripCase{"brackets", "[Path]", "]x["},
                      RoundTripCase{"backslashes", "C:\\dir\\", "\\x41\\n\\"},
                      RoundTripCase{"comment_starters", ";note", "#tag"},
                      RoundTripCase{"line_breaks", "two\nlines", "cr\rlf\r\n"},
                      RoundTripCase{"tabs", "\tname\t", "a\tb"},
                      RoundTripCase{"edge_blanks", " padded ", "  both  "},
                      RoundTripCase{"only_a_blank", " ", " "},
                      RoundTripCase{"controls", "bell\x07", std::string("nul\0mid\x7f\x1b", 9)},
                      RoundTripCase{"utf8", "Größe 日本 🎵", "naïve – ✓"},
                      RoundTripCase{"not_utf8", "\xff\xfe", "\xc3(\xed\xa0\x80"},
                      RoundTripCase{"c1_controls", "\xc2\x85", "x\xc2\x9fy"},
                      RoundTripCase{"empty_value", "Empty", ""},
                      RoundTripCase{"empty_name", "", "nameless"},
                      RoundTripCase{"very_long_value", "Long", std::string(200000, 'v') + "=end"}),
    [](const auto& info) { return std::string(info.param.label); });

// Pins the exact layout: sections in the order they were created, one blank line between them, no
// blanks around the equals sign, and inner blanks and commas left unescaped.
TEST_F(SettingsStoreTest, PlainTextsStandAsTheyAre)
{
    SettingsStore store(file_.string());
    ASSERT_TRUE(store.WriteString("Path", "Temp Dir", "/tmp/work dir"));
    ASSERT_TRUE(store.WriteString("Presets", "Last exit", "2,300,50,80,60,20,65,20,6,65"));
    EXPECT_EQ(
        ReadFile(file_),
        "[Path]\nTemp Dir=/tmp/work dir\n\n[Presets]\nLast exit=2,300,50,80,60,20,65,20,6,65\n");
}

// ---- Names ----

TEST_F(SettingsStoreTest, NamesMatchInAnyLetterCaseAndAWriteTakesTheNewSpelling)
{
    {
        SettingsStore store(file_.string());
        ASSERT_TRUE(store.WriteString("Presets", "Rock", "1"));
        EXPECT_EQ(store.ReadString("PRESETS", "rOCK", ""), "1");
        ASSERT_TRUE(store.WriteString("presets", "ROCK", "2"));
        // The second write must replace the entry and not add another, so one name remains, in the
        // spelling of the latest write.
        EXPECT_EQ(store.ValueNames("Presets"), std::vector<std::string>{"ROCK"});
    }
    SettingsStore store(file_.string());
    EXPECT_EQ(store.ReadString("Presets", "rock", ""), "2");
    EXPECT_EQ(store.ValueNames("pReSeTs"), std::vector<std::string>{"ROCK"});
    // The value name takes the new spelling but the section keeps its first one: the second write
    // said "presets", and the header still reads "[Presets]".
    EXPECT_EQ(ReadFile(file_), "[Presets]\nROCK=2\n");
}

// Order is that of first insertion. Writing "A" replaces "a" in its place, so c, a, b becomes c,
// A, b. A section emptied by a delete and one that never existed both give an empty list.
TEST_F(SettingsStoreTest, ValueNamesKeepFileOrder)
{
    {
        SettingsStore store(file_.string());
        for (const char* name : {"c", "a", "b"}) {
            ASSERT_TRUE(store.WriteString("Presets", name, "0"));
        }
        ASSERT_TRUE(store.WriteString("Presets", "A", "replaced"));
        ASSERT_TRUE(store.WriteString("Path", "x", "1"));
        ASSERT_TRUE(store.DeleteValue("Path", "x"));
    }
    SettingsStore store(file_.string());
    EXPECT_EQ(store.ValueNames("Presets"), (std::vector<std::string>{"c", "A", "b"}));
    EXPECT_TRUE(store.ValueNames("Path").empty());
    EXPECT_TRUE(store.ValueNames("Missing").empty());
}

TEST_F(SettingsStoreTest, DeleteValueRemovesAnyCaseAndWritesOnlyWhenSomethingWent)
{
    const std::string original = "; kept comment\n[Presets]\nRock=1\nJazz=2\n";
    WriteFile(file_, original);
    {
        SettingsStore store(file_.string());
        // Neither delete matches: the first names an unknown value, the second an existing name in
        // the wrong section. Both must return false and leave the file byte for byte as it was.
        EXPECT_FALSE(store.DeleteValue("Presets", "Blues"));
        EXPECT_FALSE(store.DeleteValue("Path", "Rock"));
        EXPECT_EQ(ReadFile(file_), original);

        EXPECT_TRUE(store.DeleteValue("PRESETS", "rock"));
        // The value went with the call above, so the same delete in another spelling now finds
        // nothing and reports false.
        EXPECT_FALSE(store.DeleteValue("Presets", "Rock"));
        EXPECT_EQ(store.ReadString("Presets", "Rock", "gone"), "gone");
    }
    SettingsStore store(file_.string());
    EXPECT_EQ(store.ValueNames("Presets"), std::vector<std::string>{"Jazz"});
    EXPECT_EQ(store.ReadString("Presets", "Rock", "gone"), "gone");
}

// ---- Integers ----

struct IntegerCase
{
    const char* label;
    const char* text;
    int expected;
};

// Differs from each number the cases expect to be parsed, so a result equal to it can only mean
// that the text was refused.
constexpr int kFallback = -77;

class ReadInteger : public SettingsStoreTest, public ::testing::WithParamInterface<IntegerCase>
{
};

// Stores the text as a string and reads it as an integer through differently cased names. The
// whole text has to be a number; there is no partial result, so "5x" gives the fallback and not 5.
TEST_P(ReadInteger, TakesOnlyAWholeDecimalNumber)
{
    SettingsStore store(file_.string());
    ASSERT_TRUE(store.WriteString("Path", "Help Hints", GetParam().text));
    EXPECT_EQ(store.ReadInteger("path", "help hints", kFallback), GetParam().expected);
}

// The limits come in pairs: 2147483647 is accepted and 2147483648, one more, gives the fallback
// instead of being clamped or wrapped. "007" is 7 because leading zeros do not switch to octal,
// and one sign is allowed but not two.
INSTANTIATE_TEST_SUITE_P(Texts,
                         ReadInteger,
                         ::testing::Values(IntegerCase{"digit", "2", 2},
                                           IntegerCase{"zero", "0", 0},
                                           IntegerCase{"negative", "-3", -3},
                                           IntegerCase{"plus_sign", "+7", 7},
                                           IntegerCase{"leading_zeros", "007", 7},
                                           IntegerCase{"largest", "2147483647", INT_MAX},
                                           IntegerCase{"smallest", "-2147483648", INT_MIN},
                                           IntegerCase{"letters", "abc", kFallback},
                                           IntegerCase{"empty", "", kFallback},
                                           IntegerCase{"sign_only", "-", kFallback},
                                           IntegerCase{"two_signs", "+-3", kFallback},
                                           IntegerCase{"leading_blank", " 5", kFallback},
                                           IntegerCase{"trailing_blank", "5 ", kFallback},
                                           IntegerCase{"trailing_letter", "5x", kFallback},
                                           IntegerCase{"hexadecimal", "0x10", kFallback},
                                           IntegerCase{"fraction", "1.5", kFallback},
                                           IntegerCase{"just_too_large", "2147483648", kFallback},
                                           IntegerCase{"just_too_small", "-2147483649", kFallback},
                                           IntegerCase{
                                               "far_too_large", "99999999999999999999", kFallback}),
                         [](const auto& info) { return std::string(info.param.label); });

// INT_MIN is the hardest value to format, since its positive counterpart does not fit in an int.
// The test checks both the stored text and the way back, and that a missing name or section yields
// the caller's default.
TEST_F(SettingsStoreTest, IntegersAreStoredAsDecimalText)
{
    {
        SettingsStore store(file_.string());
        ASSERT_TRUE(store.WriteInteger("Path", "Current Disk", INT_MIN));
        EXPECT_EQ(store.ReadInteger("Path", "Missing", 99), 99);
        EXPECT_EQ(store.ReadInteger("Nowhere", "Current Disk", 99), 99);
    }
    SettingsStore store(file_.string());
    EXPECT_EQ(store.ReadString("Path", "Current Disk", ""), "-2147483648");
    EXPECT_EQ(store.ReadInteger("Path", "Current Disk", 99), INT_MIN);
}

// ---- How the file is written ----

TEST_F(SettingsStoreTest, WriteReplacesTheFileWholeAndOwnerOnly)
{
    WriteFile(file_, "[Path]\nTemp Dir=/old\n");
    ::chmod(file_.c_str(), 0644);
    // A second name for the old file shows whether the write changed it in place.
    ASSERT_EQ(::link(file_.c_str(), (dir_ / "old").c_str()), 0);

    SettingsStore store(file_.string());
    ASSERT_TRUE(store.WriteString("Path", "Temp Dir", "/new"));

    // The hard link still leads to the old file's data. If the store had truncated and rewritten
    // the file in place, this name would show the new text too.
    EXPECT_EQ(ReadFile(dir_ / "old"), "[Path]\nTemp Dir=/old\n");
    EXPECT_EQ(ReadFile(file_), "[Path]\nTemp Dir=/new\n");
    // Shows that no temporary file remains after the replacement.
    EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"Tamrel.ini", "old"}));
    // The old file had mode 0644, so the new one must not inherit its permissions.
    EXPECT_EQ(ModeOf(file_), 0600u);
}

TEST_F(SettingsStoreTest, MissingDirectoriesAreCreatedOwnerOnly)
{
    const fs::path nested = dir_ / "config" / "Quorvane" / "Tamrel.ini";
    SettingsStore store(nested.string());
    // Reading from a path whose directories do not exist yields the default. The directories have
    // to be made by the write that follows.
    EXPECT_EQ(store.ReadString("Path", "Temp Dir", "none"), "none");
    ASSERT_TRUE(store.WriteString("Path", "Temp Dir", "/tmp"));

    // Both missing levels are checked, since creating just the last one with owner-only access
    // would leave the upper one with a different mode.
    EXPECT_EQ(ModeOf(dir_ / "config"), 0700u);
    EXPECT_EQ(ModeOf(dir_ / "config" / "Quorvane"), 0700u);
    EXPECT_EQ(ModeOf(nested), 0600u);
    EXPECT_EQ(Entries(nested.parent_path()), std::vector<std::string>{"Tamrel.ini"});
    EXPECT_EQ(SettingsStore(nested.string()).ReadString("Path", "Temp Dir", ""), "/tmp");
}

// The replacement has to land on the link's target. Renaming a new file over the link path itself
// would turn the link into a regular file and leave real.ini with the old value.
TEST_F(SettingsStoreTest, WritingThroughASymbolicLinkKeepsTheLink)
{
    const fs::path real = dir_ / "real.ini";
    WriteFile(real, "[Path]\nx=1\n");
    fs::create_symlink(real, file_);

    SettingsStore store(file_.string());
    ASSERT_TRUE(store.WriteString("Path", "x", "2"));
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(ReadFile(real), "[Path]\nx=2\n");
}

// ---- Files we did not write ----

struct DamagedCase
{
    const char* label;
    std::string bytes;
};

class DamagedFile : public SettingsStoreTest, public ::testing::WithParamInterface<DamagedCase>
{
};

// For a store opened with the default access, damage anywhere discards the whole file: the
// original bytes move to a copy, the path becomes free, and the next write starts a new file
// there.
TEST_P(DamagedFile, IsKeptAsideAndTheStoreStartsEmpty)
{
    WriteFile(file_, GetParam().bytes);
    SettingsStore store(file_.string());

    // Several cases hold a well-formed "x=1" ahead of the damage. It must still read as the
    // default, because nothing of a damaged file is taken over in this mode.
    EXPECT_EQ(store.ReadString("Path", "x", "default"), "default");
    EXPECT_EQ(store.ReadInteger("Path", "Help Hints", 1), 1);
    EXPECT_TRUE(store.ValueNames("Path").empty());
    const std::vector<std::string> kept = DamagedCopies();
    // Must be a fatal check, since the next line uses the first element.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadFile(dir_ / kept[0]), GetParam().bytes);
    EXPECT_FALSE(fs::exists(file_));

    ASSERT_TRUE(store.WriteString("Path", "Help Hints", "0"));
    EXPECT_EQ(ReadFile(file_), "[Path]\nHelp Hints=0\n");
}

// The cases cover broken encoding, control characters and broken line structure. A carriage return
// alone is damage, although one directly before a line feed is accepted, as the crlf_line_ends
// case further down shows.
INSTANTIATE_TEST_SUITE_P(
    Contents,
    DamagedFile,
    ::testing::Values(DamagedCase{"binary_garbage",
                                  std::string("\x00\x01\x02\xff\xfePK\x03\x04", 10)},
                      DamagedCase{"nul_in_a_value", std::string("[Path]\nx=1\0\n", 12)},
                      DamagedCase{"invalid_utf8", "[Path]\nx=caf\xe9\n"},
                      DamagedCase{"overlong_utf8", "[Path]\nx=\xc0\xaf\n"},
                      DamagedCase{"cut_inside_a_character", "[Path]\nx=\xe6\x97"},
                      DamagedCase{"lone_carriage_return", "[Path]\nx=1\ry=2\n"},
                      DamagedCase{"line_without_equals", "[Path]\nx=1\nthis is not a setting\n"},
                      DamagedCase{"unclosed_header", "[Path\nx=1\n"},
                      DamagedCase{"cut_inside_a_header", "[Path]\nx=1\n[Pres"},
                      DamagedCase{"text_after_header", "[Path] extra\nx=1\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// A program that only reads the settings leaves a damaged file alone and reads it up to the
// damaged line, which it can name.
struct ReadOnlyDamageCase
{
    const char* label;
    std::string bytes;
    // Counted from 1, with blank lines and comments included, so that it matches what an editor
    // shows.
    std::size_t line;
    platform::SettingsDamageKind kind;
};

class ReadOnlyDamagedFile : public SettingsStoreTest,
                            public ::testing::WithParamInterface<ReadOnlyDamageCase>
{
};

TEST_P(ReadOnlyDamagedFile, IsReadUpToTheDamageAndLeftAsItIs)
{
    const ReadOnlyDamageCase& c = GetParam();
    WriteFile(file_, c.bytes);
    SettingsStore store(file_.string(), platform::SettingsAccess::ReadOnly);

    EXPECT_EQ(store.ReadString("Presets", "Rock", "<missing>"), "2,300,50,80,60,20,65,20,6,65");
    // This entry stands after the damaged line, so it must not be picked up even where its own
    // line is well formed.
    EXPECT_EQ(store.ReadString("Presets", "After", "<missing>"), "<missing>");
    // Fatal, because the next two lines dereference the result.
    ASSERT_TRUE(store.Damage());
    EXPECT_EQ(store.Damage()->line, c.line);
    EXPECT_EQ(store.Damage()->kind, c.kind);
    EXPECT_FALSE(store.WriteString("Presets", "New", "1"));
    // True says that the value existed and was removed from the store's memory. It does not say
    // that the file changed, and the checks below show that it did not.
    EXPECT_TRUE(store.DeleteValue("Presets", "Rock"));
    EXPECT_EQ(Entries(dir_), (std::vector<std::string>{"Tamrel.ini"}));
    EXPECT_EQ(ReadFile(file_), c.bytes);
}

constexpr const char* kRock = "[Presets]\nRock=2,300,50,80,60,20,65,20,6,65\n";

INSTANTIATE_TEST_SUITE_P(
    Contents,
    ReadOnlyDamagedFile,
    ::testing::Values(ReadOnlyDamageCase{"latin1_byte",
                                         std::string(kRock) + "Caf\xe9=1\nAfter=1\n",
                                         3,
                                         platform::SettingsDamageKind::NotUtf8},
                      ReadOnlyDamageCase{"line_without_equals",
                                         std::string(kRock) +
                                             "\n; note\nthis is not a setting\nAfter=1\n",
                                         5,
                                         platform::SettingsDamageKind::NoEquals},
                      ReadOnlyDamageCase{"nul",
                                         std::string(kRock) + std::string("x=1\0\nAfter=1\n", 11),
                                         3,
                                         platform::SettingsDamageKind::ControlCharacter},
                      ReadOnlyDamageCase{"unclosed_header",
                                         std::string(kRock) + "[Path\nAfter=1\n",
                                         3,
                                         platform::SettingsDamageKind::BadHeader}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SettingsStoreTest, ReadOnlyStoreNeverCreatesTheFile)
{
    SettingsStore store((dir_ / "Quorvane" / "Tamrel.ini").string(),
                        platform::SettingsAccess::ReadOnly);
    EXPECT_FALSE(store.WriteString("Path", "x", "1"));
    // A file that does not exist is not a damaged one, so nothing is reported.
    EXPECT_FALSE(store.Damage());
    // The empty listing also proves that the missing parent directory was not created.
    EXPECT_TRUE(Entries(dir_).empty());
}

// The names looked up by their folded spelling stay in step with the values through deletes and
// writes.
TEST_F(SettingsStoreTest, ManyValuesKeepTheirOrderAndAreFoundInAnyCase)
{
    std::string text = "[Presets]\n";
    constexpr int kCount = 20000;
    for (int i = 0; i < kCount; ++i) {
        text += "Preset " + std::to_string(i) + "=" + std::to_string(i) + "\n";
    }
    // Repeats "Preset 7" in another case. The first entry wins, so the count stays at 20000 and
    // the value stays "7".
    text += "PRESET 7=duplicate\n";
    WriteFile(file_, text);
    SettingsStore store(file_.string());
    const std::vector<std::string> names = store.ValueNames("presets");
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kCount));
    EXPECT_EQ(names[12345], "Preset 12345");
    EXPECT_EQ(store.ReadString("PRESETS", "preset 7", ""), "7");
    EXPECT_EQ(store.ReadInteger("Presets", "preset 19999", 0), 19999);

    ASSERT_TRUE(store.DeleteValue("presets", "PRESET 3"));
    // Deleting "Preset 3" moves all later values one place down. A name lookup that still held the
    // old positions would now return the neighbour's value.
    EXPECT_EQ(store.ReadString("Presets", "Preset 4", ""), "4");
    ASSERT_TRUE(store.WriteString("Presets", "preset 5", "five"));
    // "Preset 5" began at index 5 and moved to 4 with the delete. The rewrite keeps that place and
    // takes over the lower-case spelling.
    EXPECT_EQ(store.ValueNames("Presets")[4], "preset 5");
    EXPECT_EQ(SettingsStore(file_.string()).ReadString("Presets", "Preset 5", ""), "five");
    EXPECT_EQ(SettingsStore(file_.string()).ReadString("Presets", "Preset 3", "gone"), "gone");
}

// Neither store is asked for a value, so opening alone has to move the damaged file away;
// otherwise the second WriteFile would overwrite the first content. The second copy must not
// replace the first.
TEST_F(SettingsStoreTest, EveryDamagedFileIsKeptUnderItsOwnName)
{
    WriteFile(file_, "first garbage\n");
    SettingsStore first(file_.string());
    WriteFile(file_, "second garbage\n");
    SettingsStore second(file_.string());

    const std::vector<std::string> kept = DamagedCopies();
    ASSERT_EQ(kept.size(), 2u);
    std::vector<std::string> contents{ReadFile(dir_ / kept[0]), ReadFile(dir_ / kept[1])};
    // The names of the copies need not sort in the order they were made, so the contents are
    // sorted before the comparison.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first garbage\n", "second garbage\n"}));
}

struct ToleratedCase
{
    const char* label;
    std::string bytes;
    std::string section;
    std::string name;
    std::string expected;
};

class ToleratedFile : public SettingsStoreTest, public ::testing::WithParamInterface<ToleratedCase>
{
};

// Input that departs from the store's own layout but is still readable. It is neither set aside
// nor tidied up: opening and reading leave the bytes unchanged, even though this store has write
// access.
TEST_P(ToleratedFile, IsReadAndLeftAlone)
{
    const ToleratedCase& c = GetParam();
    WriteFile(file_, c.bytes);
    SettingsStore store(file_.string());
    EXPECT_EQ(store.ReadString(c.section, c.name, "<missing>"), c.expected);
    EXPECT_TRUE(DamagedCopies().empty());
    EXPECT_EQ(ReadFile(file_), c.bytes);
}

// A value cut off at the end of the file cannot be told from a complete one, so "2,300,5" is
// accepted. In the escapes case "\x4" has too few hex digits and the last backslash has nothing
// after it, so both stay literal. A value ahead of the first header belongs to the section with
// the empty name.
INSTANTIATE_TEST_SUITE_P(
    Contents,
    ToleratedFile,
    ::testing::Values(
        ToleratedCase{"no_newline_at_end", "[Path]\nTemp Dir=/tmp", "Path", "Temp Dir", "/tmp"},
        ToleratedCase{
            "cut_inside_a_value", "[Presets]\nRock=2,300,5", "Presets", "Rock", "2,300,5"},
        ToleratedCase{"crlf_line_ends", "[Path]\r\nTemp Dir=/tmp\r\n", "Path", "Temp Dir", "/tmp"},
        ToleratedCase{
            "byte_order_mark", "\xEF\xBB\xBF[Path]\nHelp Hints=0\n", "Path", "Help Hints", "0"},
        ToleratedCase{"comments_and_blank_lines",
                      "; saved by hand\n\n \t \n# more\n[Path]\n\nHelp Hints=0\n",
                      "Path",
                      "Help Hints",
                      "0"},
        ToleratedCase{"blanks_around_fields",
                      "  [ Path ]  \n\t Temp Dir \t=\t /tmp \n",
                      "Path",
                      "Temp Dir",
                      "/tmp"},
        ToleratedCase{"unknown_escapes_stand_for_themselves",
                      "[Path]\nCurrent Path=C:\\work\\q\\x4\\\n",
                      "Path",
                      "Current Path",
                      "C:\\work\\q\\x4\\"},
        ToleratedCase{"value_before_any_header", "Orphan=1\n[Path]\n", "", "Orphan", "1"},
        ToleratedCase{"header_repeated_in_other_case",
                      "[Presets]\nRock=1\n[Path]\nx=1\n[PRESETS]\nJazz=2\n",
                      "Presets",
                      "Jazz",
                      "2"}),
    [](const auto& info) { return std::string(info.param.label); });

// The two Presets sections merge into the first. Jazz=5 loses to the earlier Jazz=4, and Blues,
// new in the second section, goes to the end.
TEST_F(SettingsStoreTest, FirstSpellingOfADuplicateWinsAndTheRestGoAtTheNextWrite)
{
    WriteFile(file_, "[Presets]\nRock=1\nROCK=2\nrock=3\nJazz=4\n[presets]\nJazz=5\nBlues=6\n");
    SettingsStore store(file_.string());
    EXPECT_EQ(store.ReadString("Presets", "rock", ""), "1");
    EXPECT_EQ(store.ReadString("Presets", "jazz", ""), "4");
    EXPECT_EQ(store.ValueNames("Presets"), (std::vector<std::string>{"Rock", "Jazz", "Blues"}));
    EXPECT_TRUE(DamagedCopies().empty());

    // The write concerns another section, yet the whole file is produced anew from memory, and
    // that is what drops the duplicates on disk.
    ASSERT_TRUE(store.WriteString("Path", "x", "y"));
    EXPECT_EQ(ReadFile(file_), "[Presets]\nRock=1\nJazz=4\nBlues=6\n\n[Path]\nx=y\n");
}

// ---- Files we may not write ----

TEST_F(SettingsStoreTest, PathUnderARegularFileReadsDefaultsAndRefusesWrites)
{
    // Fails for root as well: no directory can be made inside a regular file.
    const fs::path blocker = dir_ / "blocker";
    WriteFile(blocker, "not a directory");
    SettingsStore store((blocker / "Tamrel.ini").string());

    EXPECT_EQ(store.ReadInteger("Path", "Help Hints", 1), 1);
    EXPECT_FALSE(store.WriteString("Path", "Temp Dir", "/tmp"));
    EXPECT_FALSE(store.WriteInteger("Path", "Help Hints", 0));
    // The write returned false, but the value stays in memory: a caller sees its new setting for
    // the life of the store even though it could not be saved. The delete below likewise reports
    // true for a value that was held only in memory.
    EXPECT_EQ(store.ReadString("Path", "Temp Dir", ""), "/tmp");
    EXPECT_EQ(store.ReadInteger("Path", "Help Hints", 1), 0);
    EXPECT_TRUE(store.DeleteValue("Path", "Temp Dir"));
    EXPECT_EQ(ReadFile(blocker), "not a directory");
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"blocker"});
}

TEST_F(SettingsStoreTest, DirectoryInPlaceOfTheFileIsLeftAlone)
{
    // What stands at the path is not a regular file, so it must be neither treated as a damaged
    // file and moved aside nor replaced by a write.
    fs::create_directory(file_);
    SettingsStore store(file_.string());
    EXPECT_EQ(store.ReadString("Path", "x", "default"), "default");
    EXPECT_FALSE(store.WriteString("Path", "x", "1"));
    EXPECT_TRUE(fs::is_directory(file_));
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"Tamrel.ini"});
}

// ---- Faults of the file system, injected so that they happen for every user ----

// A settings file with one value, and file services that fail as the test chooses.
class FaultySettingsStoreTest : public SettingsStoreTest
{
protected:
    void SetUp() override
    {
        // The base has to run first because it sets file_. The content is then written with a
        // plain stream, independent of the faults a test selects later.
        SettingsStoreTest::SetUp();
        WriteFile(file_, original);
    }

    const std::string original = "[Path]\nTemp Dir=/kept\n";
    // Tests assign its faults member to start a failure and assign an empty value to end it, so
    // the moment of assignment decides whether loading or saving is hit.
    platform_test::FaultyFileServices files_;
};

struct FaultCase
{
    const char* label;
    platform_test::FileFaults faults;
};

class WriteFault : public FaultySettingsStoreTest, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(WriteFault, LeavesTheFileAsItWasAndNothingBesideIt)
{
    // Opened before the fault is set, so loading succeeds and the failure strikes the write alone.
    SettingsStore store(file_.string());
    EXPECT_EQ(store.ReadString("Path", "Temp Dir", ""), "/kept");

    files_.faults = GetParam().faults;
    EXPECT_FALSE(store.WriteString("Path", "Temp Dir", "/new"));
    EXPECT_EQ(ReadFile(file_), original);
    // A new file that was begun and could not be finished must have been removed again.
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"Tamrel.ini"});
    // Memory is ahead of the file at this point, which is why the later write of a different value
    // also saves "/new".
    EXPECT_EQ(store.ReadString("Path", "Temp Dir", ""), "/new");

    // A failed write is no lasting state: the next one, with the fault gone, saves all values.
    files_.faults = {};
    ASSERT_TRUE(store.WriteString("Path", "Help Hints", "0"));
    EXPECT_EQ(ReadFile(file_), "[Path]\nTemp Dir=/new\nHelp Hints=0\n");
    EXPECT_EQ(Entries(dir_), std::vector<std::string>{"Tamrel.ini"});
}

// The cases stop the save at different stages. The text to be written is 21 bytes long, so both
// write budgets end before it is complete. Fields not named in an initializer keep their defaults.
INSTANTIATE_TEST_SUITE_P(
    Faults,
    WriteFault,
    ::testing::Values(FaultCase{"read_only_file", {.replaceRefused = true}},
                      FaultCase{"read_only_directory", {.createUniqueFails = true}},
                      FaultCase{"new_file_cannot_be_opened", {.openWriteFails = true}},
                      FaultCase{"disk_full_at_the_first_byte", {.writeBudget = 0}},
                      FaultCase{"disk_full_part_way", {.writeBudget = 9}},
                      FaultCase{"sync_fails", {.syncFails = true}}),
    [](const auto& info) { return std::string(info.param.label); });

class ReadFault : public FaultySettingsStoreTest, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(ReadFault, FileIsNeverReplacedByLess)
{
    // Set before the store is opened, so that loading itself fails, unlike in the write fault
    // tests.
    files_.faults = GetParam().faults;
    SettingsStore store(file_.string());
    EXPECT_EQ(store.ReadString("Path", "Temp Dir", "default"), "default");
    // Nothing blocks the write as such. It is refused because the store does not know the existing
    // content, and saving its one value would lose "Temp Dir".
    EXPECT_FALSE(store.WriteString("Path", "Help Hints", "0"));

    // What the store could not read it never writes over, even once the file could be read.
    files_.faults = {};
    EXPECT_FALSE(store.WriteString("Path", "Help Hints", "0"));
    EXPECT_EQ(ReadFile(file_), original);
    // A file that could not be read is not known to be damaged, so it must stay where it is.
    EXPECT_TRUE(DamagedCopies().empty());
}

INSTANTIATE_TEST_SUITE_P(Faults,
                         ReadFault,
                         ::testing::Values(FaultCase{"unreadable_file", {.openReadError = EACCES}},
                                           FaultCase{"read_error_part_way", {.readBudget = 5}}),
                         [](const auto& info) { return std::string(info.param.label); });

// Replacing a damaged file is allowed only once its bytes are kept elsewhere. When moving it aside
// fails, this store goes on refusing writes, even after the fault has cleared.
TEST_F(FaultySettingsStoreTest, DamagedFileThatCannotBeKeptAsideIsNeverReplaced)
{
    WriteFile(file_, "not a settings file\n");
    files_.faults.moveAsideFails = true;
    SettingsStore store(file_.string());
    EXPECT_EQ(store.ReadString("Path", "Temp Dir", "default"), "default");

    files_.faults = {};
    EXPECT_FALSE(store.WriteString("Path", "Help Hints", "0"));
    EXPECT_EQ(ReadFile(file_), "not a settings file\n");
    EXPECT_TRUE(DamagedCopies().empty());
}

// ---- Where the file lives ----

// Sets or clears an environment variable for one scope.
class ScopedEnvironment
{
public:
    // Saves the current value before changing it. An unset variable leaves old_ empty, so the
    // destructor unsets it again instead of leaving an empty string. The environment belongs to
    // the whole process, so other code run during the scope sees the change too.
    ScopedEnvironment(const char* name, std::optional<std::string> value)
        : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            // Copied into a string because the pointer from getenv may become invalid once the
            // variable is changed.
            old_ = old;
        }
        Set(value);
    }

    ~ScopedEnvironment() { Set(old_); }

private:
    void Set(const std::optional<std::string>& value)
    {
        // An empty string and no value are different: the first defines the variable with no
        // content, the second removes it. The location cases test both.
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

    // Not copied, so the name must outlive the object; the tests pass string literals.
    const char* name_;
    std::optional<std::string> old_;
};

struct LocationCase
{
    const char* label;
    std::optional<std::string> configHome;
    std::string expected;
};

class DefaultSettingsPath : public ::testing::TestWithParam<LocationCase>
{
};

// HOME is fixed so that the fallback path does not depend on who runs the test. Both variables get
// their earlier values back when the test ends.
TEST_P(DefaultSettingsPath, FollowsXdgConfigHomeElseHome)
{
    ScopedEnvironment home("HOME", "/home/tester");
    ScopedEnvironment config("XDG_CONFIG_HOME", GetParam().configHome);
    EXPECT_EQ(SettingsStore::DefaultSettingsPath(), GetParam().expected);
}

// The config directory counts only as an absolute path. Unset, empty and relative values all lead
// to ".config" under HOME, so "cfg" is not resolved against the working directory.
INSTANTIATE_TEST_SUITE_P(
    Environments,
    DefaultSettingsPath,
    ::testing::Values(
        LocationCase{"config_home_set", "/cfg/user", "/cfg/user/Quorvane/Tamrel.ini"},
        LocationCase{"config_home_unset", std::nullopt, "/home/tester/.config/Quorvane/Tamrel.ini"},
        LocationCase{"config_home_empty", "", "/home/tester/.config/Quorvane/Tamrel.ini"},
        LocationCase{"config_home_relative", "cfg", "/home/tester/.config/Quorvane/Tamrel.ini"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SettingsStoreTest, DefaultConstructionUsesTheDefaultPath)
{
    // Leads the default path into the test's own directory, so the real settings of the user
    // running the tests are not touched.
    ScopedEnvironment config("XDG_CONFIG_HOME", dir_.string());
    ASSERT_TRUE(SettingsStore().WriteString("Path", "Version", "Version 1.03a"));
    EXPECT_EQ(ReadFile(dir_ / "Quorvane" / "Tamrel.ini"), "[Path]\nVersion=Version 1.03a\n");
}

} // namespace
