// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/PresetList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using engine::PassParameters;
using presets::PresetNumbers;

// Checks how the stored presets and the suggested ones are listed together, found by name and
// turned into numbers. Each test works in a temporary folder of its own: Store writes an entry
// into the settings file there, then ListPresets or FindPreset reads it through another
// SettingsStore on the same path, and EntryNumbers lays the found entry over a start value. The
// path is all that the steps of a test share, so a preset has to be stored before it is looked up.
class PresetListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so it needs a writable string, and the folder's real
        // name is known only after the call.
        std::string pattern = (fs::temp_directory_path() / "tamrel-presets-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }

    void TearDown() override { fs::remove_all(dir_); }

    platform::SettingsStore Settings() const
    {
        return platform::SettingsStore((dir_ / "Tamrel.ini").string());
    }

    void Store(const std::string& name, const std::string& value) const
    {
        Settings().WriteString("Presets", name, value);
    }

    // The listed names, a suggested preset's marked with a leading '*'.
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> names;
        for (const presets::PresetEntry& entry : presets::ListPresets(Settings())) {
            // The star follows the Suggested pointer and not the name, so a stored "Suggested:
            // mine" is listed without one.
            names.push_back((entry.Suggested != nullptr ? "*" : "") + entry.Name);
        }
        return names;
    }

    fs::path dir_;
};

TEST_F(PresetListTest, SuggestedFirstThenStoredAlphabetically)
{
    EXPECT_EQ(Listed(),
              (std::vector<std::string>{
                  "*Suggested: clicks", "*Suggested: crackle", "*Suggested: worn record"}));
    // Stored out of order and in mixed case: plain byte order would put "Jazz" before "apple",
    // while the list below expects apple, Jazz, rock.
    for (const char* name : {"rock", "Jazz", "Suggested: mine", "apple"}) {
        Store(name, "1");
    }
    EXPECT_EQ(Listed(),
              (std::vector<std::string>{"*Suggested: clicks",
                                        "*Suggested: crackle",
                                        "*Suggested: worn record",
                                        "apple",
                                        "Jazz",
                                        "rock",
                                        "Suggested: mine"}));
}

TEST_F(PresetListTest, StoredPresetOfASuggestedNameIsTheUsersInAnyCase)
{
    // The stored entry takes the place of the suggested one, so three names are listed and not
    // four, the user's spelling among the stored ones.
    Store("suggested: CRACKLE", "1,10,3,20");
    EXPECT_EQ(Listed(),
              (std::vector<std::string>{
                  "*Suggested: clicks", "*Suggested: worn record", "suggested: CRACKLE"}));
    const auto found = presets::FindPreset(Settings(), "Suggested: crackle");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Name, "suggested: CRACKLE");
    EXPECT_EQ(found->Suggested, nullptr);
}

struct FindCase
{
    const char* name;
    const char* asked;
    const char* found; // null: none
    bool suggested;
};

const FindCase kFinds[] = {
    {"SuggestedExact", "Suggested: clicks", "Suggested: clicks", true},
    {"SuggestedOtherCase", "SUGGESTED: CLICKS", "Suggested: clicks", true},
    {"StoredOtherCase", "ROCK", "Rock", false},
    {"NotAPrefix", "Suggested", nullptr, false},
    {"NoTrailingBlank", "Rock ", nullptr, false},
    {"Empty", "", nullptr, false},
};

class Find : public PresetListTest, public testing::WithParamInterface<FindCase>
{
};

TEST_P(Find, MatchesWholeNamesWithoutRegardToCase)
{
    Store("Rock", "2,300,50,80");
    const auto found = presets::FindPreset(Settings(), GetParam().asked);
    if (GetParam().found == nullptr) {
        // The name is streamed only when the check fails, which is when found holds an entry, so
        // an empty result is not dereferenced.
        EXPECT_FALSE(found) << found->Name;
        return;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Name, GetParam().found);
    EXPECT_EQ(found->Suggested != nullptr, GetParam().suggested);
}

INSTANTIATE_TEST_SUITE_P(PresetList,
                         Find,
                         testing::ValuesIn(kFinds),
                         [](const testing::TestParamInfo<FindCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // each name must be unique.
                             return std::string(info.param.name);
                         });

TEST_F(PresetListTest, SuggestedNumbersAreScaledForTheRateWhateverTheStart)
{
    using presets::RestorationChoices;
    const auto clicks = presets::FindPreset(Settings(), "Suggested: clicks");
    const auto worn = presets::FindPreset(Settings(), "Suggested: worn record");
    ASSERT_TRUE(clicks);
    ASSERT_TRUE(worn);
    // Each pass number and both strengths differ from those expected below, so any that leaked
    // through from the start would fail the comparison.
    const PresetNumbers start{1, {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}}, {{true, 3}, {true, 8}}};
    const std::array<PassParameters, engine::kMaxPasses> clicksAt48k{
        {{163, 5, 40}, {163, 9, 45}, {54, 3, 20}}};
    EXPECT_EQ(presets::EntryNumbers(*clicks, 48000, start),
              (PresetNumbers{3, clicksAt48k, RestorationChoices{}}));
    EXPECT_EQ(presets::EntryNumbers(*worn, 48000, start),
              (PresetNumbers{3, clicksAt48k, {{true, 7}, {true, 2}, true}}));
    EXPECT_FALSE(fs::exists(dir_ / "Tamrel.ini")) << "nothing of a suggested preset is stored";
}

TEST_F(PresetListTest, StoredNumbersReadOverTheStartAndNotScaled)
{
    // Only the pass count and the first number are given: 2 becomes 3 and 300 becomes 100, while
    // 50, 80 and the rest stay as in start. The 100 must stay 100 at 96000 too.
    Store("Short", "3,100");
    Store("Empty", "");
    const PresetNumbers start{
        2, {{{300, 50, 80}, {60, 20, 65}, {20, 6, 65}}}, {{true, 3}, {false, 8}}};
    const auto shortOne = presets::FindPreset(Settings(), "short");
    ASSERT_TRUE(shortOne);
    EXPECT_EQ(
        presets::EntryNumbers(*shortOne, 96000, start),
        (PresetNumbers{3, {{{100, 50, 80}, {60, 20, 65}, {20, 6, 65}}}, {{true, 3}, {false, 8}}}));
    const auto empty = presets::FindPreset(Settings(), "Empty");
    ASSERT_TRUE(empty);
    // An entry with an empty value is still found by name, but yields no numbers at all instead of
    // handing back start.
    EXPECT_FALSE(presets::EntryNumbers(*empty, 44100, start));
}

} // namespace
