// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SuggestedPresets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::PassParameters;
using Passes = std::array<PassParameters, engine::kMaxPasses>;

// One sample rate with the complete pass arrays expected at it for two presets. Entries a row
// leaves out are value-initialised and still take part in the comparison.
struct ScalingRow
{
    const char* name;
    // Signed, so that rows can also ask for zero and negative rates.
    std::int32_t rate;
    Passes clicks;
    Passes crackle;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type. Failure messages then show the row's name instead of its raw bytes.
void PrintTo(const ScalingRow& row, std::ostream* os)
{
    *os << row.name;
}

// In each triple the first two numbers scale by rate / 44100 and the third stays the same at every
// rate. Results round to nearest, then are raised to at least 5 for the first number and 2 for the
// second. At 48000 Hz, 150 becomes 163.27 and so 163, while 8 becomes 8.71 and so 9.
const ScalingRow kScalingRows[] = {
    {"AtTheReferenceRate",
     44100,
     {{{150, 5, 40}, {150, 8, 45}, {50, 3, 20}}},
     {{{40, 3, 45}, {30, 3, 40}, {20, 3, 35}}}},
    {"At48kHzRoundsToNearest",
     48000,
     {{{163, 5, 40}, {163, 9, 45}, {54, 3, 20}}},
     {{{44, 3, 45}, {33, 3, 40}, {22, 3, 35}}}},
    {"At96kHz",
     96000,
     {{{327, 11, 40}, {327, 17, 45}, {109, 7, 20}}},
     {{{87, 7, 45}, {65, 7, 40}, {44, 7, 35}}}},
    {"At192kHz",
     192000,
     {{{653, 22, 40}, {653, 35, 45}, {218, 13, 20}}},
     {{{174, 13, 45}, {131, 13, 40}, {87, 13, 35}}}},
    // 5 x 0.5 = 2.5 and 3 x 0.5 = 1.5: halves go up, not to the even neighbour.
    {"At22050HzHalvesGoUp",
     22050,
     {{{75, 3, 40}, {75, 4, 45}, {25, 2, 20}}},
     {{{20, 2, 45}, {15, 2, 40}, {10, 2, 35}}}},
    // 150 x 0.25 = 37.5 and 30 x 0.25 = 7.5 go up; 5 x 0.25 = 1.25 is lifted to 2.
    {"At11025HzQuarterWidths",
     11025,
     {{{38, 2, 40}, {38, 2, 45}, {13, 2, 20}}},
     {{{10, 2, 45}, {8, 2, 40}, {5, 2, 35}}}},
    // 20 x 8000 / 44100 = 3.6 is lifted to the shoulders' minimum of 5.
    {"At8000HzMinimums",
     8000,
     {{{27, 2, 40}, {27, 2, 45}, {9, 2, 20}}},
     {{{7, 2, 45}, {5, 2, 40}, {5, 2, 35}}}},
    // An odd rate where cutting off would lose a frame: 150 x 44099 / 44100 = 149.9966.
    {"JustBelowTheReferenceRate",
     44099,
     {{{150, 5, 40}, {150, 8, 45}, {50, 3, 20}}},
     {{{40, 3, 45}, {30, 3, 40}, {20, 3, 35}}}},
    {"ZeroRateGivesMinimums",
     0,
     {{{5, 2, 40}, {5, 2, 45}, {5, 2, 20}}},
     {{{5, 2, 45}, {5, 2, 40}, {5, 2, 35}}}},
    {"NegativeRateGivesMinimums",
     -44100,
     {{{5, 2, 40}, {5, 2, 45}, {5, 2, 20}}},
     {{{5, 2, 45}, {5, 2, 40}, {5, 2, 35}}}},
    // The largest rate a header can state: computed without overflow.
    {"LargestRate",
     2147483647,
     {
         {{7304366, 243479, 40}, {7304366, 389566, 45}, {2434789, 146087, 20}},
     },
     {{{1947831, 146087, 45}, {1460873, 146087, 40}, {973915, 146087, 35}}}},
};

class SuggestedPresetScaling : public testing::TestWithParam<ScalingRow>
{
};

// Runs once per row and compares whole arrays, so a change to a preset's base widths means
// recomputing every row that is not held at the minimums.
TEST_P(SuggestedPresetScaling, WidthsFollowTheRate)
{
    const auto& row = GetParam();
    const auto* clicks = engine::FindSuggestedPreset("Suggested: clicks");
    const auto* crackle = engine::FindSuggestedPreset("Suggested: crackle");
    // Both pointers are dereferenced below, so a failed lookup has to end the test here.
    ASSERT_NE(clicks, nullptr);
    ASSERT_NE(crackle, nullptr);
    EXPECT_EQ(engine::ScaledPasses(*clicks, row.rate), row.clicks);
    EXPECT_EQ(engine::ScaledPasses(*crackle, row.rate), row.crackle);
}

// The row's name becomes the suffix of the test's name, so it must be unique in the table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rates,
                         SuggestedPresetScaling,
                         testing::ValuesIn(kScalingRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The order of the list is part of what is checked, since entries are compared by index.
TEST(SuggestedPresets, ListsClicksCrackleThenWornRecordWithThreePasses)
{
    const auto list = engine::SuggestedPresets();
    // An assertion rather than an expectation, because the indexing below needs three entries.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Name, "Suggested: clicks");
    EXPECT_EQ(list[1].Name, "Suggested: crackle");
    EXPECT_EQ(list[2].Name, "Suggested: worn record");
    for (const auto& preset : list) {
        EXPECT_EQ(preset.PassCount, 3) << preset.Name;
        // At the reference rate the scale factor is 1, so this checks the widths as the presets
        // state them.
        for (const auto& pass : engine::ScaledPasses(preset, engine::kSuggestedPresetRate)) {
            EXPECT_TRUE(engine::IsAccepted(pass)) << preset.Name;
        }
    }
}

TEST(SuggestedPresets, TheirModelBasedPasses)
{
    using engine::RestorationPasses;
    const auto* clicks = engine::FindSuggestedPreset("Suggested: clicks");
    const auto* crackle = engine::FindSuggestedPreset("Suggested: crackle");
    // The odd casing is deliberate: the lookup has to ignore case for this preset too, which the
    // lookup table below does not cover.
    const auto* worn = engine::FindSuggestedPreset("suggested: WORN RECORD");
    ASSERT_NE(clicks, nullptr);
    ASSERT_NE(crackle, nullptr);
    ASSERT_NE(worn, nullptr);
    // Equality with a default-constructed value means this preset changes none of these settings.
    EXPECT_EQ(clicks->Restoration, RestorationPasses{});
    EXPECT_EQ(crackle->Restoration, (RestorationPasses{RestorationPasses::kOff, 5}));
    EXPECT_EQ(worn->Restoration, (RestorationPasses{7, 2, true}));
    // Its detection passes are the clicks chain's at every rate, the strengths at none.
    for (const std::int32_t rate : {8000, 44100, 48000, 96000}) {
        // All four rates also have rows in the scaling table, which pins the clicks widths there,
        // so this equality fixes the worn record's widths as well. 8000 Hz brings in the minimums.
        EXPECT_EQ(engine::ScaledPasses(*worn, rate), engine::ScaledPasses(*clicks, rate)) << rate;
    }
}

struct LookupRow
{
    const char* name;
    const char* asked;
    const char* found; // null when nothing should be found
};

void PrintTo(const LookupRow& row, std::ostream* os)
{
    *os << row.name;
}

// Hits differ from the stored name in case alone. The misses show that blanks are neither trimmed
// nor skipped, and that a part of a name, even a leading one, does not match.
const LookupRow kLookupRows[] = {
    {"ExactName", "Suggested: clicks", "Suggested: clicks"},
    {"LowerCase", "suggested: crackle", "Suggested: crackle"},
    {"UpperCase", "SUGGESTED: CLICKS", "Suggested: clicks"},
    {"MixedCase", "sUgGeStEd: CrAcKlE", "Suggested: crackle"},
    {"TrailingBlank", "Suggested: clicks ", nullptr},
    {"MissingBlank", "Suggested:clicks", nullptr},
    {"OnlyTheWord", "clicks", nullptr},
    {"Prefix", "Suggested: c", nullptr},
    {"Empty", "", nullptr},
    {"TheDefaultsAreNoPreset", "Defaults", nullptr},
};

class SuggestedPresetLookup : public testing::TestWithParam<LookupRow>
{
};

// Expects either no preset at all or the one whose stored name is given in the row.
TEST_P(SuggestedPresetLookup, MatchesWholeNamesWithoutRegardToCase)
{
    const auto& row = GetParam();
    const auto* preset = engine::FindSuggestedPreset(row.asked);
    // A null here means a miss is expected and is no string, so it must not reach the name
    // comparison.
    if (row.found == nullptr) {
        EXPECT_EQ(preset, nullptr);
    } else {
        ASSERT_NE(preset, nullptr);
        // Compares with the stored spelling, not the one asked for: "SUGGESTED: CLICKS" has to
        // lead to "Suggested: clicks".
        EXPECT_EQ(preset->Name, row.found);
    }
}

INSTANTIATE_TEST_SUITE_P(Names,
                         SuggestedPresetLookup,
                         testing::ValuesIn(kLookupRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
