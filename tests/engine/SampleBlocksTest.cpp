// SPDX-License-Identifier: GPL-3.0-or-later
// Each processor's block arithmetic: the prefix sums of every layout, both halves and the low ones
// alone, against sums taken one sample at a time; and the pop test on 40-bit prefix sums against
// the products taken in 128 bits, with region sums far above 2^32, sums that wrap at 2^40, and
// products that meet the pop sum exactly.
#include "EngineFixtures.h"
#include "engine/ExactScale.h"
#include "engine/kernels/KernelChoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace engine_test {
namespace {

constexpr std::uint64_t k40 = std::uint64_t{1} << 40;
// The reference scaling keeps the exact 128-bit product, as the engine's does.
__extension__ using Wide = unsigned __int128;

struct SumsCase
{
    const char* name;
    wave::SampleLayout layout;
    std::size_t frames; // a block end inside a vector of every width among them
};

class BlockSums : public testing::TestWithParam<std::tuple<SumsCase, const engine::Stereo16Kernel*>>
{
};

// Full-scale samples, each channel's sums just below a wrap of the low halves and of the 40 bits.
TEST_P(BlockSums, AreEachChannelsRunningSumOfDifferences)
{
    const auto& [c, kernel] = GetParam();
    const engine::ScopedPassKernel chosen(*kernel);
    const unsigned channels = c.layout.channels;
    const unsigned bytes = c.layout.bytesPerSample;
    std::mt19937 rng(static_cast<std::uint32_t>(c.frames));
    std::vector<std::uint8_t> block(c.frames * channels * bytes + 1);
    std::vector<std::int32_t> samples(c.frames * channels);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::uint32_t word = i % 5 == 0 ? (i % 2 == 0 ? 0x7FFFFFFFu : 0x80000000u) : rng();
        samples[i] = static_cast<std::int32_t>(word) >> (32 - 8 * bytes);
        for (unsigned b = 0; b < bytes; ++b) {
            block[i * bytes + b] = static_cast<std::uint8_t>(word >> (32 - 8 * bytes + 8 * b));
        }
    }
    const std::int32_t before[2] = {-(1 << (8 * bytes - 1)), (1 << (8 * bytes - 1)) - 1};
    const std::uint64_t start[2] = {k40 - 5, (std::uint64_t{0xFF} << 32) - 3000000};
    // The expected sums, a sample at a time, modulo 2^40.
    std::vector<std::uint64_t> expected(samples.size());
    for (unsigned ch = 0; ch < channels; ++ch) {
        std::uint64_t sum = start[ch];
        std::int32_t last = before[ch];
        for (std::size_t i = 0; i < c.frames; ++i) {
            const std::int32_t now = samples[i * channels + ch];
            sum = (sum + static_cast<std::uint64_t>(std::abs(std::int64_t{now} - last))) % k40;
            expected[i * channels + ch] = sum;
            last = now;
        }
    }
    const engine::LayoutSums sums = engine::PassSampleBlocks().For(c.layout);
    for (const bool both : {true, false}) {
        SCOPED_TRACE(both ? "both halves" : "low halves");
        std::vector<std::uint32_t> low(channels + samples.size() + 1, 0xA5A5A5A5u);
        std::vector<std::uint8_t> high(low.size(), 0x5A);
        for (unsigned ch = 0; ch < channels; ++ch) {
            low[ch] = static_cast<std::uint32_t>(start[ch]);
            high[ch] = static_cast<std::uint8_t>(start[ch] >> 32);
        }
        std::int32_t last[2] = {before[0], before[channels - 1]};
        if (both) {
            sums.split(
                block.data(), c.frames, last, {low.data() + channels, high.data() + channels});
        } else {
            sums.low(block.data(), c.frames, last, low.data() + channels);
        }
        for (std::size_t j = 0; j < samples.size(); ++j) {
            ASSERT_EQ(low[channels + j], static_cast<std::uint32_t>(expected[j])) << "lane " << j;
            ASSERT_EQ(high[channels + j], both ? expected[j] >> 32 : 0x5A) << "lane " << j;
        }
        EXPECT_EQ(low.back(), 0xA5A5A5A5u) << "nothing is written past the block";
        EXPECT_EQ(high.back(), 0x5A) << "nothing is written past the block";
        for (unsigned ch = 0; ch < channels; ++ch) {
            EXPECT_EQ(last[ch], samples[samples.size() - channels + ch]);
        }
    }
}

const SumsCase kSumsCases[] = {
    {"Mono16", {1, 2}, 1000 + 7},
    {"Mono24", {1, 3}, 1000 + 7},
    {"Stereo16", {2, 2}, 500 + 3},
    {"Stereo24", {2, 3}, 500 + 3},
    {"Stereo24FewerThanAVector", {2, 3}, 3},
};

INSTANTIATE_TEST_SUITE_P(SampleBlocks,
                         BlockSums,
                         testing::Combine(testing::ValuesIn(kSumsCases), EveryKernel()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param)->name;
                         });

struct WideCase
{
    const char* name;
    std::uint32_t H;
    std::uint32_t W;
    float f;
    std::uint32_t step;   // the usual difference
    std::uint32_t jitter; // at most this much is taken off it, at random
    std::uint32_t burst;  // difference within a burst, W frames long, one in every N + 1
};

class WideDetect
    : public testing::TestWithParam<std::tuple<WideCase, const engine::Stereo16Kernel*>>
{
};

TEST_P(WideDetect, IsTheExactPopTestOfBothShoulders)
{
    const auto& [c, kernel] = GetParam();
    const engine::ScopedPassKernel chosen(*kernel);
    const engine::ExactScale f(c.f);
    const std::uint32_t N = 2 * c.H + c.W;
    const engine::PopTestShape shape{
        2 * (c.H - 1), 2 * (c.H + c.W - 1), 2 * std::size_t{N - 1}, f.Mantissa(), f.Shift()};
    std::mt19937 rng(c.H * 31u + c.W);
    // Several bursts, and a block end inside a vector of every width.
    const std::size_t lanes = 2 * (3 * std::size_t{N} + 11) + 1;
    const std::size_t total = shape.earlierBack + lanes;
    std::vector<std::uint64_t> sums(total);
    // The sums start below 2^40 and wrap past it within the block.
    std::uint64_t sum[2] = {k40 - std::uint64_t{c.burst} * c.W * 3 % k40, k40 - 12345};
    const std::size_t period = N + 1;
    for (std::size_t j = 0; j < total; ++j) {
        const std::size_t frame = j / 2 + (j % 2) * (period / 3); // channels burst apart
        const bool inBurst = frame % period < c.W;
        const std::uint32_t d = inBurst ? c.burst : c.step - rng() % (c.jitter + 1);
        sum[j % 2] = (sum[j % 2] + d) % k40;
        sums[j] = sum[j % 2];
    }
    std::vector<std::uint32_t> low(total);
    std::vector<std::uint8_t> high(total);
    for (std::size_t j = 0; j < total; ++j) {
        low[j] = static_cast<std::uint32_t>(sums[j]);
        high[j] = static_cast<std::uint8_t>(sums[j] >> 32);
    }
    std::vector<std::uint8_t> hits(lanes + 1, 7);
    engine::PassSampleBlocks().detectWide(
        low.data() + shape.earlierBack, high.data() + shape.earlierBack, lanes, shape, hits.data());
    const auto region = [&](std::size_t j, std::size_t from, std::size_t to) {
        return (sums[j - to] - sums[j - from] + k40) % k40;
    };
    const auto scaled = [&](std::uint64_t s) {
        return static_cast<std::uint64_t>((static_cast<Wide>(s) * f.Mantissa()) >> f.Shift());
    };
    std::size_t found = 0;
    std::uint64_t largest = 0;
    for (std::size_t j = shape.earlierBack; j < total; ++j) {
        const std::uint64_t later = region(j, shape.laterBack, 0);
        const std::uint64_t pop = region(j, shape.popBack, shape.laterBack);
        const std::uint64_t earlier = region(j, shape.earlierBack, shape.popBack);
        const bool hit = scaled(later) < pop && scaled(earlier) < pop;
        ASSERT_EQ(hits[j - shape.earlierBack], hit ? 1 : 0)
            << "lane " << j - shape.earlierBack << ": later " << later << ", pop " << pop
            << ", earlier " << earlier;
        found += hit ? 1 : 0;
        largest = std::max({largest, later, pop, earlier});
    }
    EXPECT_EQ(hits[lanes], 7) << "nothing is written past the block";
    EXPECT_GT(found, 0u) << "the case must have hits";
    EXPECT_LT(found, lanes) << "the case must have misses";
    EXPECT_GE(largest, std::uint64_t{1} << 32) << "the case must need the high halves";
}

const WideCase kWideCases[] = {
    {"WidestWidthsNear2To39", 32767, 32767, 1.0f, 16777215, 4000000, 16777215},
    {"WidestShouldersSmallestFactor", 32767, 2, 2.0f / 32767.0f, 16777215, 16777215, 16777215},
    {"LargestFactor", 5, 32767, 65534.0f, 1, 1, 16777215},
    // A quarter of the shoulder's sum is the pop window's exactly but where a step falls short.
    {"ProductsMeetThePopSum", 4096, 1024, 0.25f, 16777215, 1, 16777215},
};

INSTANTIATE_TEST_SUITE_P(SampleBlocks,
                         WideDetect,
                         testing::Combine(testing::ValuesIn(kWideCases), EveryKernel()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param)->name;
                         });

} // namespace
} // namespace engine_test
