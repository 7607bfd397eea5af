// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PresetStore.h"

#include "platform/TempDirectory.h"
#include "ui/SettingKeys.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using engine::PassParameters;
using ui::PassParameterState;
using ui::PresetStore;

// Each test with its own settings file, the current directory and the temporary-directory
// setting put back afterwards.
class PresetStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tamrel-uilogic-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer it is given and creates the directory, so the
        // pattern must be writable and holds the real path afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        startDir_ = fs::current_path();
        // The temporary directory is a setting of the whole process; clearing it keeps a value
        // from an earlier test out of this one.
        platform::SetTempDirectory("");
    }

    void TearDown() override
    {
        // Some tests move the process into a folder below dir_, so it has to leave before the tree
        // is removed.
        fs::current_path(startDir_);
        platform::SetTempDirectory("");
        fs::remove_all(dir_);
    }

    // The fixture does not create this file. Tests that check for its absence rely on that.
    std::string Path() const { return (dir_ / "Tamrel.ini").string(); }

    // Each call makes a new store on the same path, so what one call saved and the next one reads
    // has gone through the settings file, not through a store's memory.
    PresetStore Store() const { return PresetStore(Path()); }

    // Direct access to the same file, past PresetStore: tests use it to plant values as an earlier
    // run might have left them, and to read back exactly what was stored.
    platform::SettingsStore Settings() const { return platform::SettingsStore(Path()); }

    // The whole file as bytes, for comparing order and spelling as well as values. A file that
    // does not exist reads as empty text.
    std::string File() const
    {
        std::ifstream in(Path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The listed names, a suggested preset's marked with a leading '*'.
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> names;
        for (const presets::PresetEntry& entry : Store().Entries()) {
            names.push_back((entry.Suggested != nullptr ? "*" : "") + entry.Name);
        }
        return names;
    }

    // LoadDefaults runs at the state's initial rate of 44100, so pass 1 is {300, 50, 80}. Many
    // expected strings below start from these numbers.
    static PassParameterState Defaults()
    {
        PassParameterState state;
        state.LoadDefaults();
        return state;
    }

    fs::path dir_;
    fs::path startDir_;
};

TEST_F(PresetStoreTest, MissingSettingsReadAsTheirDefaults)
{
    const ui::WindowSettings settings = Store().ReadSettings();
    EXPECT_EQ(settings.CurrentPath, ".");
    EXPECT_EQ(settings.TempDir, "");
    EXPECT_TRUE(settings.HelpHints);
    EXPECT_FALSE(settings.KeepChunks);
    // The suggested presets are listed without any file, since they are built in.
    EXPECT_EQ(Listed(),
              (std::vector<std::string>{
                  "*Suggested: clicks", "*Suggested: crackle", "*Suggested: worn record"}));
    EXPECT_FALSE(fs::exists(Path())) << "reading must not create the file";
}

TEST_F(PresetStoreTest, ExitWritesEveryPathValueUnderItsName)
{
    ui::WindowSettings settings;
    settings.CurrentPath = "/home/someone/tapes";
    settings.TempDir = "/var/tmp/t";
    settings.HelpHints = false;
    settings.KeepChunks = true;
    Store().WriteSettings(settings);
    // Comparing the complete text also fixes the order of the lines. The disk number and the
    // version are written although the test sets neither, and the switches are stored as 0 and 1.
    EXPECT_EQ(File(),
              "[Path]\n"
              "Current Disk=99\n"
              "Current Path=/home/someone/tapes\n"
              "Temp Dir=/var/tmp/t\n"
              "Version=Version 1.03a\n"
              "Help Hints=0\n"
              "Keep Chunks=1\n");
}

TEST_F(PresetStoreTest, KeyTableNamesEveryValueOnce)
{
    for (std::size_t i = 0; i < ui::kSettingKeys.size(); ++i) {
        for (std::size_t j = i + 1; j < ui::kSettingKeys.size(); ++j) {
            const ui::SettingKey& a = ui::kSettingKeys[i];
            const ui::SettingKey& b = ui::kSettingKeys[j];
            // Entries without a name are left out, and the null checks must come before the
            // comparison because a std::string cannot be built from a null pointer.
            EXPECT_FALSE(std::string(a.Section) == b.Section && a.Name != nullptr &&
                         b.Name != nullptr && std::string(a.Name) == b.Name)
                << a.Name;
        }
    }
    EXPECT_STREQ(ui::Key(ui::Setting::Preset).Section, "Presets");
    EXPECT_STREQ(ui::Key(ui::Setting::LastPreset).Name, "Last preset");
}

struct HintsCase
{
    // Also the suffix of the test's name, which GoogleTest wants unique and made of letters,
    // digits and underscores.
    const char* name;
    const char* stored; // null: no value
    bool shown;
};

const HintsCase kHints[] = {
    {"Missing", nullptr, true},
    {"Zero", "0", false},
    {"One", "1", true},
    {"TwoCountsAsOn", "2", true},
    {"NotANumberIsTheDefault", "off", true},
};

class HelpHints : public PresetStoreTest, public testing::WithParamInterface<HintsCase>
{
};

TEST_P(HelpHints, ReadAtStartUp)
{
    // A null case writes nothing, which is different from storing an empty text: it tests the
    // default for a missing value.
    if (GetParam().stored != nullptr) {
        Settings().WriteString("Path", "Help Hints", GetParam().stored);
    }
    // RestoreSettings returns whether help hints are shown. Numbers other than 0 count as on, and
    // a text that is no number, such as "off", gives the default, which is also on.
    EXPECT_EQ(Store().RestoreSettings(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(PresetStore,
                         HelpHints,
                         testing::ValuesIn(kHints),
                         [](const testing::TestParamInfo<HintsCase>& info) {
                             return std::string(info.param.name);
                         });

struct TempDirCase
{
    const char* name;
    const char* character; // UTF-8
    int count;             // characters stored
    // Whether the stored folder becomes the temporary directory; the limit lies between 255 and
    // 256 characters.
    bool taken;
};

const TempDirCase kTempDirs[] = {
    {"Ascii255Taken", "d", 255, true},
    {"Ascii256Ignored", "d", 256, false},
    // Counted in characters: 255 two-byte characters are 510 bytes, and still fit.
    {"TwoByte255Taken", "\xC3\xA9", 255, true},
    {"TwoByte256Ignored", "\xC3\xA9", 256, false},
    // Outside the BMP: 255 characters, 510 UTF-16 units.
    {"FourByte255Taken", "\xF0\x9F\x8E\xB5", 255, true},
    {"FourByte256Ignored", "\xF0\x9F\x8E\xB5", 256, false},
};

class StoredTempDir : public PresetStoreTest, public testing::WithParamInterface<TempDirCase>
{
};

TEST_P(StoredTempDir, LongerThanTheSettingHoldsIsIgnoredAtStartUp)
{
    std::string stored = "/";
    // Starts at 1 because the slash is the first character: a count of 255 gives the slash and 254
    // copies.
    for (int i = 1; i < GetParam().count; ++i) {
        stored += GetParam().character;
    }
    Settings().WriteString("Path", "Temp Dir", stored);
    // A value set beforehand shows that an ignored setting does not leave the old directory in
    // force: the result is then empty, not "/before".
    platform::SetTempDirectory("/before");
    Store().RestoreSettings();
    EXPECT_EQ(platform::TempDirectory(), GetParam().taken ? stored : std::string());
}

INSTANTIATE_TEST_SUITE_P(PresetStore,
                         StoredTempDir,
                         testing::ValuesIn(kTempDirs),
                         [](const testing::TestParamInfo<TempDirCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PresetStoreTest, StartUpEntersTheStoredDirectoryAndExitRecordsTheCurrentOne)
{
    fs::create_directory(dir_ / "work");
    Settings().WriteString("Path", "Current Path", (dir_ / "work").string());
    // Restoring changes the current directory of the whole process, which is why TearDown puts it
    // back.
    Store().RestoreSettings();
    EXPECT_EQ(fs::current_path(), dir_ / "work");

    // One that has gone is ignored.
    Settings().WriteString("Path", "Current Path", (dir_ / "gone").string());
    // The process is still in "work" from the first restore; a stored folder that cannot be
    // entered must leave it there.
    Store().RestoreSettings();
    EXPECT_EQ(fs::current_path(), dir_ / "work");

    platform::SetTempDirectory("/t");
    PassParameterState state = Defaults();
    // The current and the temporary directory are not passed in; StoreAtExit takes them from the
    // process and the platform setting. The first argument is the state of the help hints, stored
    // as "1".
    Store().StoreAtExit(true, state);
    EXPECT_EQ(Settings().ReadString("Path", "Current Path", ""), (dir_ / "work").string());
    EXPECT_EQ(Settings().ReadString("Path", "Temp Dir", ""), "/t");
    EXPECT_EQ(Settings().ReadString("Path", "Help Hints", ""), "1");
    EXPECT_EQ(Settings().ReadString("Path", "Last preset", ""), "Defaults");
    // The pass count comes first, then three numbers for each of the three passes, whatever the
    // count. After them come switch and strength for thumps, the same for crackle, and the model
    // fill: here 0,5 and 0,5 and 0.
    EXPECT_EQ(Settings().ReadString("Presets", "Last exit", ""),
              "2,300,50,80,60,20,65,20,6,65,0,5,0,5,0");
}

TEST_F(PresetStoreTest, SaveWritesTheTenNumbersAndTitlesTheSet)
{
    PassParameterState state = Defaults();
    // Save also changes the state it is given: the title takes the preset's name and loses any
    // marker.
    Store().Save("Rock", state);
    EXPECT_EQ(Settings().ReadString("Presets", "Rock", ""),
              "2,300,50,80,60,20,65,20,6,65,0,5,0,5,0");
    EXPECT_EQ(state.Title(), "Tamrel - Rock");
    EXPECT_TRUE(state.AtDefaults) << "saving says nothing about the records";
    // Another letter case replaces it, under the new spelling.
    state.PassCount = 3;
    Store().Save("rOCK", state);
    EXPECT_EQ(Listed(),
              (std::vector<std::string>{
                  "*Suggested: clicks", "*Suggested: crackle", "*Suggested: worn record", "rOCK"}));
    EXPECT_EQ(Settings().ReadString("Presets", "Rock", ""),
              "3,300,50,80,60,20,65,20,6,65,0,5,0,5,0");
}

TEST_F(PresetStoreTest, NamesAlphabeticalWithoutRegardToCase)
{
    PassParameterState state = Defaults();
    // "_under" tells how case is ignored: the underscore comes after the capitals and before the
    // small letters in ASCII, so it precedes "Alpha" when names are compared in small letters and
    // would follow it in capitals.
    for (const char* name : {"beta", "Alpha", "gamma", "Delta", "_under"}) {
        Store().Save(name, state);
    }
    EXPECT_EQ(Listed(),
              (std::vector<std::string>{"*Suggested: clicks",
                                        "*Suggested: crackle",
                                        "*Suggested: worn record",
                                        "_under",
                                        "Alpha",
                                        "beta",
                                        "Delta",
                                        "gamma"}));
    // Deleting finds the name in any letter case, and a name that is not stored changes nothing.
    Store().Delete("BETA", state);
    Store().Delete("missing", state);
    EXPECT_EQ(Listed(),
              (std::vector<std::string>{"*Suggested: clicks",
                                        "*Suggested: crackle",
                                        "*Suggested: worn record",
                                        "_under",
                                        "Alpha",
                                        "Delta",
                                        "gamma"}));
}

TEST_F(PresetStoreTest, LoadReadsAsFarAsTheNumbersGoAndClearsDefaults)
{
    // Two numbers only: the count and the first value of pass 1. The remaining values stay as the
    // state had them, so pass 1 becomes {100, 50, 80}.
    Settings().WriteString("Presets", "Short", "3,100");
    PassParameterState state = Defaults();
    ASSERT_TRUE(Store().Load("short", state));
    EXPECT_EQ(state.PassCount, 3);
    EXPECT_EQ(state.Pass(1), (PassParameters{100, 50, 80}));
    EXPECT_EQ(state.Pass(2), (PassParameters{60, 20, 65}));
    // The title takes the name as it was asked for, not as it is spelled in the file.
    EXPECT_EQ(state.Title(), "Tamrel - short");
    EXPECT_FALSE(state.AtDefaults);
}

TEST_F(PresetStoreTest, MissingOrEmptyPresetLeavesEverything)
{
    Settings().WriteString("Presets", "Empty", "");
    // A value that is present but empty counts as no preset. Load returns false and must not have
    // touched the title, the flag or the records by then.
    for (const char* name : {"Empty", "None"}) {
        PassParameterState state = Defaults();
        EXPECT_FALSE(Store().Load(name, state));
        EXPECT_EQ(state.Title(), "Tamrel - Defaults");
        EXPECT_TRUE(state.AtDefaults);
        EXPECT_EQ(state.Pass(1), (PassParameters{300, 50, 80}));
    }
}

struct ClampCase
{
    const char* name;
    const char* stored;
    // What the state holds after loading. A stored count that is not taken leaves the 2 of the
    // defaults.
    std::int32_t passCount;
    PassParameters pass1;
};

// Numbers beyond 32 bits are held at the nearest 32-bit value, never cut to their low bits
// (4294967297 would come back as 1, 4294967346 as 50).
const ClampCase kClamps[] = {
    {"LargestIntsExact", "1,2147483647,-2147483648,0", 1, {INT32_MAX, INT32_MIN, 0}},
    {"JustPastTheLimitsHeld", "1,2147483648,-2147483649,80", 1, {INT32_MAX, INT32_MIN, 80}},
    {"TwoToThe32PlusHeldNotWrapped",
     "1,4294967346,-4294967246,4294967376",
     1,
     {INT32_MAX, INT32_MIN, INT32_MAX}},
    {"ManyDigitsHeld",
     "3,99999999999999999999999999,-99999999999999999999999999,7",
     3,
     {INT32_MAX, INT32_MIN, 7}},
    // 4294967297 wraps to 1, which would be taken as a pass count.
    {"PassCountBeyond32BitsNotTaken", "4294967297,10,3,20", 2, {10, 3, 20}},
};

class PresetNumbers : public PresetStoreTest, public testing::WithParamInterface<ClampCase>
{
};

TEST_P(PresetNumbers, Beyond32BitsAreHeldAtTheLimit)
{
    Settings().WriteString("Presets", "Odd", GetParam().stored);
    PassParameterState state = Defaults();
    ASSERT_TRUE(Store().Load("Odd", state));
    // In the last case 4294967297 is held at the largest 32-bit value, which is no valid count, so
    // the 2 stays; the numbers after it are still read into pass 1.
    EXPECT_EQ(state.PassCount, GetParam().passCount);
    EXPECT_EQ(state.Pass(1), GetParam().pass1);
    // None of the stored texts reaches pass 2, so it must keep its defaults even when the numbers
    // before it are out of range.
    EXPECT_EQ(state.Pass(2), (PassParameters{60, 20, 65}));
}

INSTANTIATE_TEST_SUITE_P(PresetStore,
                         PresetNumbers,
                         testing::ValuesIn(kClamps),
                         [](const testing::TestParamInfo<ClampCase>& info) {
                             return std::string(info.param.name);
                         });

struct ExitPresetCase
{
    const char* name;
    const char* recorded; // "Last preset"; null: no value
    const char* title;
    // True just for the exact text "Defaults": a marker after it or another letter case means that
    // the records may not be followed as defaults.
    bool atDefaults;
};

const ExitPresetCase kExitPresets[] = {
    {"AfterDefaults", "Defaults", "Tamrel - Defaults", true},
    {"AfterModifiedPreset", "Rock (modified)", "Tamrel - Rock (modified)", false},
    {"ModifiedDefaultsNoLongerDefaults",
     "Defaults (modified)",
     "Tamrel - Defaults (modified)",
     false},
    {"CaseCountsForDefaults", "defaults", "Tamrel - defaults", false},
    {"NoRecordedName", nullptr, "Tamrel - Last exit", false},
    {"EmptyRecordedName", "", "Tamrel - Last exit", false},
};

class ExitPreset : public PresetStoreTest, public testing::WithParamInterface<ExitPresetCase>
{
};

TEST_P(ExitPreset, LoadTitlesWithTheRecordedName)
{
    // Ten numbers, without the restoration choices. They differ from the defaults, so even the
    // first case, which sets AtDefaults, takes its records from the file.
    Settings().WriteString("Presets", "Last exit", "1,100,20,50,70,21,66,30,7,60");
    if (GetParam().recorded != nullptr) {
        Settings().WriteString("Path", "Last preset", GetParam().recorded);
    }
    PassParameterState state = Defaults();
    ASSERT_TRUE(Store().Load("Last exit", state));
    // The exit preset is titled with the name recorded at exit, marker included. Its own name
    // appears when that record is missing or empty.
    EXPECT_EQ(state.Title(), GetParam().title);
    EXPECT_EQ(state.AtDefaults, GetParam().atDefaults);
    EXPECT_EQ(state.PassCount, 1);
    // The count is 1, yet the numbers of pass 3 are loaded too; a later change of the count finds
    // them.
    EXPECT_EQ(state.Pass(3), (PassParameters{30, 7, 60}));
}

INSTANTIATE_TEST_SUITE_P(PresetStore,
                         ExitPreset,
                         testing::ValuesIn(kExitPresets),
                         [](const testing::TestParamInfo<ExitPresetCase>& info) {
                             return std::string(info.param.name);
                         });

struct SuggestedLoadCase
{
    const char* name;
    // May differ from the built-in spelling in letter case; the title shows the built-in one.
    const char* asked;
    std::int32_t rate;
    const char* title;
    std::array<PassParameters, engine::kMaxPasses> passes;
};

// Widths scale from 44100 and round to the nearest whole number. At 96000, 150 becomes 326.5 and
// so 327, while 8 becomes 17.4 and so 17. The third number of a pass is not scaled.
const SuggestedLoadCase kSuggestedLoads[] = {
    {"ClicksAt44k",
     "Suggested: clicks",
     44100,
     "Tamrel - Suggested: clicks",
     {{{150, 5, 40}, {150, 8, 45}, {50, 3, 20}}}},
    {"ClicksAt96kOtherCase",
     "SUGGESTED: CLICKS",
     96000,
     "Tamrel - Suggested: clicks",
     {{{327, 11, 40}, {327, 17, 45}, {109, 7, 20}}}},
    {"CrackleAt48k",
     "Suggested: crackle",
     48000,
     "Tamrel - Suggested: crackle",
     {{{44, 3, 45}, {33, 3, 40}, {22, 3, 35}}}},
};

class SuggestedLoad : public PresetStoreTest, public testing::WithParamInterface<SuggestedLoadCase>
{
};

TEST_P(SuggestedLoad, ScaledForTheStatesRateTitledByItsOwnNameAndNeverStored)
{
    PassParameterState state;
    // Set before loading, because Load scales a suggested preset for the rate the state has at
    // that moment.
    state.SampleRate = GetParam().rate;
    state.LoadDefaults();
    ASSERT_TRUE(Store().Load(GetParam().asked, state));
    EXPECT_EQ(state.PassCount, 3);
    EXPECT_EQ(state.Passes, GetParam().passes);
    EXPECT_EQ(state.Title(), GetParam().title);
    EXPECT_FALSE(state.AtDefaults);
    // Asserted, since the next check reads the name through this pointer.
    ASSERT_NE(state.AtSuggested, nullptr);
    EXPECT_EQ("Tamrel - " + std::string(state.AtSuggested->Name), GetParam().title);
    EXPECT_FALSE(fs::exists(Path()));
}

INSTANTIATE_TEST_SUITE_P(PresetStore,
                         SuggestedLoad,
                         testing::ValuesIn(kSuggestedLoads),
                         [](const testing::TestParamInfo<SuggestedLoadCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PresetStoreTest, StoredPresetOfASuggestedNameIsLoadedAndSavedAsTheUsers)
{
    PassParameterState state = Defaults();
    // A stored preset whose name matches a suggested one in any letter case takes its place: the
    // list below shows the user's entry and drops the built-in one.
    Store().Save("suggested: clicks", state);
    EXPECT_EQ(state.AtSuggested, nullptr);
    EXPECT_EQ(Listed(),
              (std::vector<std::string>{
                  "*Suggested: crackle", "*Suggested: worn record", "suggested: clicks"}));
    // At this rate the suggested preset would give pass 1 a first width of 327. The 300 below
    // therefore proves that the stored numbers were loaded, and unscaled.
    state.SampleRate = 96000;
    ASSERT_TRUE(Store().Load("Suggested: clicks", state));
    EXPECT_EQ(state.PassCount, 2);
    EXPECT_EQ(state.Pass(1), (PassParameters{300, 50, 80}));
    EXPECT_EQ(state.Title(), "Tamrel - Suggested: clicks");
    EXPECT_EQ(state.AtSuggested, nullptr);
    // Deleting a suggested name removes only a stored preset.
    Store().Delete("Suggested: crackle", state);
    EXPECT_EQ(state.Title(), "Tamrel - Suggested: clicks");
    // Removes the user's entry, after which the built-in preset shows up in the list again.
    Store().Delete("Suggested: clicks", state);
    EXPECT_EQ(Listed(),
              (std::vector<std::string>{
                  "*Suggested: clicks", "*Suggested: crackle", "*Suggested: worn record"}));
    // The title named the user's preset, deleted: it would now name the suggested one listed in
    // its place, over records that are not that preset's.
    EXPECT_EQ(state.Title(), "Tamrel - Suggested: clicks (modified)");
    EXPECT_EQ(state.Pass(1), (PassParameters{300, 50, 80}));
    EXPECT_EQ(state.AtSuggested, nullptr);
}

TEST_F(PresetStoreTest, SavingASuggestedPresetUnderAnotherNameEndsItsFollowing)
{
    PassParameterState state = Defaults();
    ASSERT_TRUE(Store().Load("Suggested: crackle", state));
    Store().Save("Mine", state);
    // The preset as scaled for 44100 with its restoration choices: thumps off, crackle on at
    // strength 5, lines drawn instead of the model fill.
    EXPECT_EQ(Settings().ReadString("Presets", "Mine", ""), "3,40,3,45,30,3,40,20,3,35,0,5,1,5,0");
    // The set now belongs to the user, so a new rate must not rescale it any more.
    EXPECT_EQ(state.AtSuggested, nullptr);
    EXPECT_EQ(Settings().ValueNames("Presets"), std::vector<std::string>{"Mine"});
}

struct ExitSuggestedCase
{
    const char* name;
    const char* recorded;
    const char* storedAlso; // a stored preset besides "Last exit"; null: none
    // Needs the exact recorded name without a marker, and no stored preset that takes that name in
    // any letter case.
    bool follows;
};

const ExitSuggestedCase kExitSuggested[] = {
    {"Unchanged", "Suggested: clicks", nullptr, true},
    {"Modified", "Suggested: clicks (modified)", nullptr, false},
    {"CaseCounts", "suggested: clicks", nullptr, false},
    {"NameTakenByTheUser", "Suggested: clicks", "SUGGESTED: CLICKS", false},
};

class ExitAfterSuggested : public PresetStoreTest,
                           public testing::WithParamInterface<ExitSuggestedCase>
{
};

TEST_P(ExitAfterSuggested, FollowsTheRateOnlyWhenTheTitleShowedItUnchanged)
{
    // These are the numbers of "Suggested: clicks" for 48000: 150 becomes 163 and 8 becomes 9. The
    // state is at 44100, so finding 163 again below shows that loading the exit preset does not
    // rescale.
    Settings().WriteString("Presets", "Last exit", "3,163,5,40,163,9,45,54,3,20");
    Settings().WriteString("Path", "Last preset", GetParam().recorded);
    if (GetParam().storedAlso != nullptr) {
        // The value does not matter here; that the name exists is enough to make the recorded
        // title mean the user's preset.
        Settings().WriteString("Presets", GetParam().storedAlso, "1");
    }
    PassParameterState state = Defaults();
    ASSERT_TRUE(Store().Load("Last exit", state));
    EXPECT_EQ(state.Title(), std::string("Tamrel - ") + GetParam().recorded);
    EXPECT_EQ(state.Pass(1), (PassParameters{163, 5, 40}));
    EXPECT_FALSE(state.AtDefaults);
    // Compares addresses: the state must point at the built-in preset itself, or at nothing.
    EXPECT_EQ(state.AtSuggested,
              GetParam().follows ? engine::FindSuggestedPreset("Suggested: clicks") : nullptr);
}

INSTANTIATE_TEST_SUITE_P(PresetStore,
                         ExitAfterSuggested,
                         testing::ValuesIn(kExitSuggested),
                         [](const testing::TestParamInfo<ExitSuggestedCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PresetStoreTest, SavingTheExitPresetRecordsTheTitlesName)
{
    PassParameterState state = Defaults();
    state.NameTitle("Rock");
    state.MarkModified();
    // The name to record has to be read from the title before Save replaces it with "Last exit";
    // otherwise the next start could not show "Rock (modified)".
    Store().Save("Last exit", state);
    EXPECT_EQ(Settings().ReadString("Path", "Last preset", ""), "Rock (modified)");
    EXPECT_EQ(Settings().ReadString("Presets", "Last exit", ""),
              "2,300,50,80,60,20,65,20,6,65,0,5,0,5,0");
    EXPECT_EQ(state.Title(), "Tamrel - Last exit");

    // Another name records nothing; the exit preset's letter case counts.
    Settings().WriteString("Path", "Last preset", "kept");
    Store().Save("last exit", state);
    EXPECT_EQ(Settings().ReadString("Path", "Last preset", ""), "kept");
}

TEST_F(PresetStoreTest, ModelBasedPassesStoredLoadedAndKeptAtExit)
{
    using presets::RestorationChoices;
    PassParameterState state = Defaults();
    state.SetRestorationOn(&RestorationChoices::Thumps, true);
    state.SetRestorationStrength(&RestorationChoices::Thumps, 3);
    // Set while crackle is off. The strength is stored all the same, as 0,9, so that it is there
    // when the user turns the pass on.
    state.SetRestorationStrength(&RestorationChoices::Crackle, 9);
    state.SetModelFill(true);
    Store().Save("Worn", state);
    EXPECT_EQ(Settings().ReadString("Presets", "Worn", ""),
              "2,300,50,80,60,20,65,20,6,65,1,3,0,9,1");

    PassParameterState loaded = Defaults();
    // Loaded into a fresh state, so the choices can come from the file alone.
    ASSERT_TRUE(Store().Load("worn", loaded));
    EXPECT_EQ(loaded.Restoration, (RestorationChoices{{true, 3}, {false, 9}, true}));

    // An old value turns both off and draws lines; a suggested preset brings its own.
    Settings().WriteString("Presets", "Old", "2,300,50,80,60,20,65,20,6,65");
    ASSERT_TRUE(Store().Load("Old", loaded));
    // The value ends after the passes. Both switches and the fill go off, but the strengths 3 and
    // 9 stay from the state loaded before.
    EXPECT_EQ(loaded.Restoration, (RestorationChoices{{false, 3}, {false, 9}}));
    Settings().WriteString("Presets", "Before the fill", "2,300,50,80,60,20,65,20,6,65,1,4,1,6");
    // Turns the model fill on again. Without this the next check could not tell a fill switched
    // off by loading from one that was off already.
    Store().Load("Worn", loaded);
    ASSERT_TRUE(Store().Load("Before the fill", loaded));
    // Fourteen numbers: both switches and strengths are there, the fill is not, and a missing fill
    // means off.
    EXPECT_EQ(loaded.Restoration, (RestorationChoices{{true, 4}, {true, 6}}));
    ASSERT_TRUE(Store().Load("Suggested: worn record", loaded));
    EXPECT_EQ(loaded.Restoration, (RestorationChoices{{true, 7}, {true, 2}, true}));
    EXPECT_EQ(loaded.Pass(1), (PassParameters{150, 5, 40}));

    // The exit preset keeps them for the next start.
    Store().StoreAtExit(true, loaded);
    PassParameterState next = Defaults();
    ASSERT_TRUE(Store().Load("Last exit", next));
    EXPECT_EQ(next.Restoration, (RestorationChoices{{true, 7}, {true, 2}, true}));
    EXPECT_EQ(next.Title(), "Tamrel - Suggested: worn record");
}

} // namespace
