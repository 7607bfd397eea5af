// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ExactScale.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using engine::ExactScale;
using engine::RoundToFloat;

// Checks that RoundToFloat turns a quotient of two integers into a float with a single rounding,
// and that ExactScale multiplies an integer by such a float and cuts off the fraction without
// losing bits. The helper here turns a sensitivity into the factor (110 - s) / 10, so 75 gives 35
// / 10 = 3.5. The wanted values come from wider arithmetic or from worked numbers.
float SensitivityMultiplier(int sensitivity)
{
    return RoundToFloat(static_cast<std::uint64_t>(110 - sensitivity), 10);
}

TEST(RoundToFloat, WorkedExampleValues)
{
    EXPECT_EQ(SensitivityMultiplier(10), 10.0f);
    EXPECT_EQ(SensitivityMultiplier(75), 3.5f);
    EXPECT_EQ(SensitivityMultiplier(100), 1.0f);
    // f = 15 × 3.5 / 150 = 0.35, as a float 0.3499999940395355.
    EXPECT_EQ(static_cast<double>(RoundToFloat(15 * 35, 1500)), 0.3499999940395355);
}

TEST(RoundToFloat, AgreesWithDoubleDivisionRoundedOnceMoreForEveryPassSetting)
{
    // W × x is exact in double and the quotient then rounds to the same float; single-precision
    // arithmetic rounds twice and differs, for instance at H 7, W 5, S 11.
    int differences = 0;
    for (int s = 10; s <= 100; s += 1) {
        const float x = SensitivityMultiplier(s);
        ASSERT_EQ(x, static_cast<float>((110.0 - s) / 10.0));
        for (int w = 2; w <= 200; w += 3) {
            for (int h = 5; h <= 1000; h += 7) {
                const double exact = static_cast<double>(w) * x / h;
                // A float has 24 significant bits, so its fraction times 2^24 is a whole number m,
                // and x = m / 2^(24 - e). For x = 3.5 the fraction is 0.875 and e is 2, which
                // gives m = 14680064 and a shift of 22.
                int e = 0;
                const double m = std::ldexp(std::frexp(x, &e), 24);
                const float once = RoundToFloat(static_cast<std::uint64_t>(w * m),
                                                static_cast<std::uint64_t>(h) << (24 - e));
                ASSERT_EQ(once, static_cast<float>(exact)) << h << " " << w << " " << s;
                differences += (static_cast<float>(w * x) / static_cast<float>(h)) != once;
            }
        }
    }
    // At least one setting must differ, or the loop would not tell one rounding from two.
    EXPECT_GT(differences, 0);
    const float x = SensitivityMultiplier(11);
    EXPECT_NE(static_cast<float>(5.0f * x) / 7.0f, static_cast<float>(5.0 * x / 7.0));
}

TEST(RoundToFloat, ProgressScalesRoundDownForThreeAndTenFrames)
{
    for (const std::uint32_t n : {3u, 10u}) {
        // 32767 / 3 is stored slightly low, as 10922.33301, so three times it is just under 32767
        // and is cut to 32766. 32767 / 4 = 8191.75 is exact and loses nothing.
        const float scale = RoundToFloat(32767, n);
        EXPECT_EQ(ExactScale(scale).TruncatedProduct(n), 32766u) << n;
    }
    EXPECT_EQ(ExactScale(RoundToFloat(32767, 4)).TruncatedProduct(4), 32767u);
}

TEST(ExactScale, TruncatedProductIsExactWhereDoubleIsNot)
{
    const float f = 0.3499999940395355f;
    for (const std::uint64_t sum : {15000ull, 14900ull, 32767ull * 65535ull, 0xFFFFFFFFull, 0ull}) {
        // A 32-bit sum times a 24-bit fraction can need 56 bits, more than the 53 of a double.
        const long double exact = static_cast<long double>(sum) * static_cast<long double>(f);
        EXPECT_EQ(ExactScale(f).TruncatedProduct(sum), static_cast<std::uint64_t>(exact)) << sum;
    }
    // 15000 × 0.35 would be 5250, but the float lies just below 0.35, so the product is cut to
    // 5249.
    EXPECT_EQ(ExactScale(f).TruncatedProduct(15000), 5249u);
    EXPECT_EQ(ExactScale(f).TruncatedProduct(14900), 5214u);
    // W × x above 65537 gives products beyond 32 bits.
    const float big = 65534.0f;
    EXPECT_EQ(ExactScale(big).TruncatedProduct(32767ull * 65535ull),
              32767ull * 65535ull * 65534ull);
}

} // namespace
