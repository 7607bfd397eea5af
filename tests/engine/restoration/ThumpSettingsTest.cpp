// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/ThumpSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using engine::restoration::ThumpSettingsFor;

// The widths the measurements were made with, at three rates (from the prototype's own scaling).
struct Widths
{
    int rate;
    int order;
    int fitLength;
    int onsetGap;
    int longestBody;
    int stepWindow;
    // In ascending order; the last one equals longestBody in each row below.
    std::vector<int> supports;
};

class ThumpSettingsTest : public testing::TestWithParam<Widths>
{
};

TEST_P(ThumpSettingsTest, ScalesTheMeasuredWidthsWithTheRate)
{
    const Widths& w = GetParam();
    const engine::restoration::ThumpSettings s = ThumpSettingsFor(w.rate, 5);
    EXPECT_EQ(s.order, w.order);
    EXPECT_EQ(s.fitLength, w.fitLength);
    EXPECT_EQ(s.onsetGap, w.onsetGap);
    EXPECT_EQ(s.longestBody, w.longestBody);
    EXPECT_EQ(s.stepWindow, w.stepWindow);
    EXPECT_EQ(s.supports, w.supports);
}

// Order, fit length, gap and longest body are the 44100 values times the rate ratio, rounded to
// nearest: 340 · 8000 / 44100 ≈ 61.7 gives 62. The step window follows 5 ms instead, 480 samples
// at 96000, where scaling 220 would give 479. Neighbouring supports grow by a factor of about
// 1.43.
INSTANTIATE_TEST_SUITE_P(
    Rates,
    ThumpSettingsTest,
    testing::Values(Widths{44100, 800, 4096, 12, 340, 220, {40, 57, 82, 117, 167, 238, 340}},
                    Widths{96000, 1741, 8916, 26, 740, 480, {87, 124, 178, 254, 363, 518, 740}},
                    Widths{8000, 145, 743, 2, 62, 40, {7, 10, 15, 21, 30, 43, 62}}),
    [](const testing::TestParamInfo<Widths>& info) { return std::to_string(info.param.rate); });

TEST(ThumpStrengthSettingsTest, MovesTheFloorsThreeDecibelsAStep)
{
    // The middle strength must give the base values exactly, so these checks have no tolerance.
    const engine::restoration::ThumpSettings middle = ThumpSettingsFor(44100, 5);
    EXPECT_EQ(middle.onsetFloor, 0.03);
    EXPECT_EQ(middle.minPeak, 0.06);
    EXPECT_EQ(middle.minSignificance, 40.0);
    EXPECT_EQ(middle.maskedMinSignificance, 30.0);
    for (int strength = 1; strength <= 10; ++strength) {
        const engine::restoration::ThumpSettings s = ThumpSettingsFor(44100, strength);
        // Decibels of amplitude, falling as strength rises: strength 1 gives a factor of about
        // 3.98 and a peak floor near 0.24, strength 10 about 0.18 and 0.011.
        const double factor = std::pow(10.0, -3.0 * (strength - 5) / 20.0);
        EXPECT_NEAR(s.minPeak, 0.06 * factor, 1e-15) << strength;
        // The masked peak floor has the same base of 0.06 as the plain one; only the masked
        // significance starts lower, at 30.
        EXPECT_NEAR(s.maskedMinPeak, 0.06 * factor, 1e-15) << strength;
        EXPECT_NEAR(s.onsetFloor, 0.03 * factor, 1e-15) << strength;
        EXPECT_NEAR(s.minSignificance, 40.0 * factor, 1e-12) << strength;
    }
    // Out of range is the nearest end.
    EXPECT_EQ(ThumpSettingsFor(44100, 0).minPeak, ThumpSettingsFor(44100, 1).minPeak);
    EXPECT_EQ(ThumpSettingsFor(44100, 11).minPeak, ThumpSettingsFor(44100, 10).minPeak);
}

} // namespace
