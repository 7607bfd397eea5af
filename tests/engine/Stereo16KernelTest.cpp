// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineFixtures.h"
#include "engine/ExactScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace engine_test {
namespace {

using engine::Stereo16Kernel;

struct ShapeCase
{
    const char* name;
    std::uint32_t H;
    std::uint32_t W;
    float f;
    std::uint32_t noise; // largest difference between bursts
    std::uint32_t burst; // difference within a burst, W frames long, one in every N + 1
};

// Prefix sums of noisy differences with bursts that pass through the pop window, so that the
// test turns on and off; with the widest shoulders the sums come near 2^31, beyond what a test in
// doubles holds exactly.
std::vector<std::uint32_t> PrefixOf(const ShapeCase& c, std::size_t lanes, std::mt19937& rng)
{
    const std::size_t period = 2 * c.H + c.W + 1;
    std::vector<std::uint32_t> prefix(lanes);
    std::uint32_t sum[2] = {0, 0};
    for (std::size_t j = 0; j < lanes; ++j) {
        const std::size_t frame = j / 2 + (j % 2) * (period / 3); // channels burst apart
        const bool inBurst = frame % period < c.W;
        sum[j % 2] += inBurst ? c.burst - rng() % 2 : c.noise - rng() % (c.noise / 4 + 1);
        prefix[j] = sum[j % 2];
    }
    return prefix;
}

class KernelDetect : public testing::TestWithParam<std::tuple<ShapeCase, const Stereo16Kernel*>>
{
};

TEST_P(KernelDetect, IsThePopTestOfBothShouldersExactly)
{
    const auto& [c, kernel] = GetParam();
    const engine::ExactScale f(c.f);
    const std::uint32_t N = 2 * c.H + c.W;
    const engine::PopTestShape shape{
        2 * (c.H - 1), 2 * (c.H + c.W - 1), 2 * std::size_t{N - 1}, f.Mantissa(), f.Shift()};
    std::mt19937 rng(c.H * 7919u + c.W);
    // Several bursts, and a block end inside a vector of every width.
    const std::size_t lanes = 2 * (3 * std::size_t{N} + 11) + 1;
    const std::vector<std::uint32_t> prefix = PrefixOf(c, shape.earlierBack + lanes, rng);
    const std::uint32_t* block = prefix.data() + shape.earlierBack;
    std::vector<std::uint8_t> hits(lanes + 1, 7);
    kernel->detect(block, lanes, shape, hits.data());
    std::size_t found = 0;
    for (std::size_t j = 0; j < lanes; ++j) {
        const std::uint32_t later = block[j] - *(block + j - shape.laterBack);
        const std::uint32_t pop = *(block + j - shape.laterBack) - *(block + j - shape.popBack);
        const std::uint32_t earlier =
            *(block + j - shape.popBack) - *(block + j - shape.earlierBack);
        const bool hit = f.TruncatedProduct(later) < pop && f.TruncatedProduct(earlier) < pop;
        ASSERT_EQ(hits[j], hit ? 1 : 0)
            << "lane " << j << ": later " << later << ", pop " << pop << ", earlier " << earlier;
        found += hit ? 1 : 0;
    }
    EXPECT_EQ(hits[lanes], 7) << "nothing is written past the block";
    EXPECT_GT(found, 0u) << "the case must have hits";
    EXPECT_LT(found, lanes) << "the case must have misses";
}

const ShapeCase kShapes[] = {
    {"WorkedExample", 150, 15, 0.35f, 300, 9000},
    {"Narrowest", 5, 2, 1.4f, 2000, 65535},
    {"WidestShouldersNear2To31", 32767, 32767, 1.0f, 40000, 65535},
    {"WidestShouldersSmallestFactor", 32767, 2, 2.0f / 32767.0f, 65535, 65535},
    {"LargestFactor", 5, 32767, 65534.0f, 1, 65535},
    {"SmallStepsNearTheThreshold", 300, 50, 50.0f / 300.0f, 40, 45},
};

INSTANTIATE_TEST_SUITE_P(Kernels,
                         KernelDetect,
                         testing::Combine(testing::ValuesIn(kShapes), EveryKernel()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param)->name;
                         });

class KernelExactness : public testing::TestWithParam<const Stereo16Kernel*>
{
};

TEST_P(KernelExactness, HoldsWhereADoubleProductWouldRoundUpToThePopSum)
{
    // A later-shoulder sum L near 2^31 whose product with f = 1/3 falls 2^-25 short of the pop
    // sum: a double rounds the product up to the pop sum, the exact test does not.
    const std::uint32_t H = 32767;
    const std::uint32_t W = 32767;
    const float third = 1.0f / 3.0f;
    const engine::ExactScale f(third);
    const engine::PopTestShape shape{
        2 * (H - 1), 2 * (H + W - 1), 2 * (2 * H + W - 1), f.Mantissa(), f.Shift()};
    ASSERT_EQ(f.Mantissa() % 2, 1u);
    std::uint64_t inverse = f.Mantissa(); // of the mantissa modulo 2^64, by Newton's iteration
    for (int i = 0; i < 6; ++i) {
        inverse *= 2 - f.Mantissa() * inverse;
    }
    const std::uint64_t modulus = std::uint64_t{1} << f.Shift();
    const std::uint64_t residue = (modulus - inverse % modulus) % modulus; // L × mantissa ≡ -1
    const std::uint64_t largest = std::uint64_t{H - 1} * 65535;
    const std::uint64_t later = residue + (largest - residue) / modulus * modulus;
    const std::uint64_t pop = f.TruncatedProduct(later) + 1;
    ASSERT_EQ(static_cast<double>(later) * static_cast<double>(third), static_cast<double>(pop))
        << "a double rounds the product up to the pop sum";

    // Left lanes step up by the pop sum, then by L, where the target lane's regions meet; the
    // right lanes stay silent. With W = H no region holds both steps, so every sum is below 2^31.
    const std::size_t lanes = 64 + 3;
    const std::size_t target = 40; // inside the vectors, not the block's end
    std::vector<std::uint32_t> prefix(shape.earlierBack + lanes, 0);
    const std::size_t at = shape.earlierBack + target;
    for (std::size_t j = 0; j < prefix.size(); j += 2) {
        prefix[j] = static_cast<std::uint32_t>((j > at - shape.popBack ? pop : 0) +
                                               (j > at - shape.laterBack ? later : 0));
    }
    const std::uint32_t* block = prefix.data() + shape.earlierBack;
    std::vector<std::uint8_t> hits(lanes);
    GetParam()->detect(block, lanes, shape, hits.data());
    EXPECT_EQ(hits[target], 1);
    for (std::size_t j = 0; j < lanes; ++j) {
        const std::uint32_t l = block[j] - *(block + j - shape.laterBack);
        const std::uint32_t p = *(block + j - shape.laterBack) - *(block + j - shape.popBack);
        const std::uint32_t e = *(block + j - shape.popBack) - *(block + j - shape.earlierBack);
        ASSERT_LT(std::max({l, p, e}), 1u << 31);
        EXPECT_EQ(hits[j], f.TruncatedProduct(l) < p && f.TruncatedProduct(e) < p ? 1 : 0) << j;
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, KernelExactness, EveryKernel(), KernelName);

class KernelAccumulate : public testing::TestWithParam<const Stereo16Kernel*>
{
};

TEST_P(KernelAccumulate, SumsTheDifferencesOfNeighbouringSamples)
{
    std::mt19937 rng(42);
    for (const std::size_t frames : {0u, 1u, 3u, 4u, 5u, 8u, 9u, 4096u, 1001u}) {
        SCOPED_TRACE(frames);
        std::vector<std::uint32_t> words(frames);
        for (std::uint32_t& w : words) {
            const std::uint32_t pick = rng() % 4;
            w = pick == 0 ? 0x80007FFFu : pick == 1 ? 0x7FFF8000u : rng();
        }
        const std::uint32_t previous = 0x12348000u;
        std::vector<std::uint32_t> prefix(2 + 2 * frames, 0);
        prefix[0] = 0xFFFFFF00u; // sums wrap modulo 2^32
        prefix[1] = 77;
        GetParam()->accumulate(words.data(), frames, previous, prefix.data() + 2);
        std::uint32_t sums[2] = {prefix[0], prefix[1]};
        std::uint32_t before = previous;
        for (std::size_t i = 0; i < frames; ++i) {
            for (int c = 0; c < 2; ++c) {
                const int now = static_cast<std::int16_t>(words[i] >> (16 * c));
                const int then = static_cast<std::int16_t>(before >> (16 * c));
                sums[c] += static_cast<std::uint32_t>(std::abs(now - then));
                ASSERT_EQ(prefix[2 + 2 * i + c], sums[c]) << "frame " << i << " channel " << c;
            }
            before = words[i];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, KernelAccumulate, EveryKernel(), KernelName);

} // namespace
} // namespace engine_test
