// SPDX-License-Identifier: GPL-3.0-or-later
// The bound on region sums that decides whether a block of 24-bit sums needs the 64-bit pop test:
// never below the largest region sum, found by brute force, and never far above it.
#include "engine/RegionSumBound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace engine_test {
namespace {

struct BoundCase
{
    const char* name;
    std::size_t longest;
    std::size_t cells;
    std::uint32_t quiet; // the most difference between bursts
    std::size_t burst;   // frames of the largest difference each, one burst every period
    std::size_t period;  // a multiple of the 256 frames of a step: bursts start at one offset
    std::uint64_t limit;
};

constexpr std::uint32_t kLargest = (1u << 24) - 1; // of two 24-bit samples
constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

// Two channels, so that each is read a lane apart, their bursts `offset` frames into a step and
// half a period apart; the sums start near a wrap of 32 bits.
void CheckBursts(const BoundCase& c, std::size_t offset)
{
    std::mt19937 rng(static_cast<std::uint32_t>(c.longest + offset));
    std::vector<std::uint64_t> sums[2];
    std::vector<std::uint32_t> low(2 * c.cells);
    for (std::size_t ch = 0; ch < 2; ++ch) {
        std::uint64_t sum = 0xFFFFF000u + 77 * ch;
        for (std::size_t k = 0; k < c.cells; ++k) {
            const bool inBurst = (k + c.period - offset + ch * c.period / 2) % c.period < c.burst;
            sum += inBurst ? kLargest - rng() % 16 : rng() % (c.quiet + 1);
            sums[ch].push_back(sum);
            low[2 * k + ch] = static_cast<std::uint32_t>(sum);
        }
    }
    // The largest difference of cells at most `apart` apart, sums rising.
    const auto largest = [&](std::size_t ch, std::size_t apart) {
        std::uint64_t most = 0;
        for (std::size_t a = 0; a < c.cells; ++a) {
            most = std::max(most, sums[ch][std::min(a + apart, c.cells - 1)] - sums[ch][a]);
        }
        return most;
    };
    for (std::size_t ch = 0; ch < 2; ++ch) {
        SCOPED_TRACE(ch == 0 ? "left" : "right");
        const std::uint64_t region = largest(ch, c.longest);
        const std::uint64_t bound =
            engine::RegionSumBound(low.data() + ch, 2, c.cells, c.longest, c.limit);
        ASSERT_GE(bound, std::min(region, c.limit));
        ASSERT_LE(bound, largest(ch, c.longest + 2 * 256)) << "at most two steps more";
        if (c.limit != kNone) {
            ASSERT_GE(region, c.limit) << "the case must reach the limit";
            ASSERT_LT(bound, c.limit + largest(ch, 256)) << "the bound stops at the limit";
        }
    }
}

class RegionSumBoundTest : public testing::TestWithParam<BoundCase>
{
};

TEST_P(RegionSumBoundTest, HoldsEveryRegionAndLittleMore)
{
    for (std::size_t offset = 0; offset < 256; offset += 15) {
        SCOPED_TRACE("bursts " + std::to_string(offset) + " frames into a step");
        CheckBursts(GetParam(), offset);
    }
}

const BoundCase kBoundCases[] = {
    {"BurstsAsLongAsARegion", 600, 20000, 3, 600, 1280, kNone},
    {"RegionsOfOneFrame", 1, 3000, 100000, 1, 256, kNone},
    {"RegionsOfAStep", 256, 6000, 100, 256, 768, kNone},
    {"RegionsOneFramePastAStep", 257, 6000, 100, 257, 768, kNone},
    {"RegionsLongerThanTheCells", 32767, 3000, 5000000, 100, 1024, kNone},
    {"FewerCellsThanAStep", 40, 100, 1000, 40, 256, kNone},
    {"StopsAtTheLimit", 32767, 20000, kLargest, 20000, 20480, std::uint64_t{1} << 31},
};

INSTANTIATE_TEST_SUITE_P(RegionSumBound,
                         RegionSumBoundTest,
                         testing::ValuesIn(kBoundCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace engine_test
