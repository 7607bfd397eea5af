// SPDX-License-Identifier: GPL-3.0-or-later
// The review on 32-bit floating-point files: a span redrawn by hand is the line the filter pass
// draws, in floating point, and none is drawn from a non-finite end; RF64 files read whole.

#include "review/LineRepair.h"
#include "review/WavAudio.h"
#include "tests/engine/EngineFixtures.h"
#include "tests/support/WavBuilder.h"
#include "wave/Ds64Chunk.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using testing_support::WavBuilder;

std::int32_t Bits(float value)
{
    return std::bit_cast<std::int32_t>(value);
}

// A mono float file of 100 frames: a ramp, with a spike at frame 51 and an infinity at frame 81.
std::vector<std::int32_t> Samples()
{
    std::vector<std::int32_t> samples;
    for (int i = 0; i < 100; ++i) {
        samples.push_back(Bits(0.001f * static_cast<float>(i)));
    }
    samples[50] = Bits(0.9f);
    samples[80] = Bits(std::numeric_limits<float>::infinity());
    return samples;
}

TEST(FloatSamples, HandRepairIsTheFloatLineAndNoneFromAnInfinity)
{
    engine_test::TempDir dir;
    const std::string path = dir.Path("float.wav");
    const std::vector<std::int32_t> samples = Samples();
    testing_support::WriteFile(
        path, WavBuilder().Riff().Format(3, 1, 48000, 4, 32, 2).SampleData(samples, 4).Bytes());
    const review::Repair spike{50, 52, 1, 1};      // frames 50 .. 52, ends at frames 49 and 52
    const review::Repair toInfinity{78, 81, 1, 1}; // its last frame is the infinity
    const auto redrawn =
        review::RedrawnSamples(path, {spike, toInfinity}, review::SpanSet({spike, toInfinity}));
    ASSERT_TRUE(redrawn);
    ASSERT_EQ(redrawn->size(), 2u);
    const double s = std::bit_cast<float>(samples[48]);
    const double e = std::bit_cast<float>(samples[51]);
    for (std::uint32_t j = 1; j <= 3; ++j) {
        std::int32_t got = 0;
        std::memcpy(&got, (*redrawn)[0].bytes.data() + 4 * (j - 1), 4);
        EXPECT_EQ(got, Bits(static_cast<float>(s + (e - s) * j / 3.0))) << j;
    }
    std::vector<std::uint8_t> kept(16);
    std::memcpy(kept.data(), samples.data() + 77, 16);
    EXPECT_EQ((*redrawn)[1].bytes, kept) << "the span keeps its samples";
    EXPECT_TRUE(review::FloatLineSamples(Bits(0.5f), Bits(std::nanf("")), 4).empty());
}

TEST(FloatSamples, Rf64FileReadsWhole)
{
    engine_test::TempDir dir;
    const std::string path = dir.Path("wide.wav");
    const std::vector<std::int32_t> samples = Samples();
    std::vector<std::uint8_t> data(4 * samples.size());
    std::memcpy(data.data(), samples.data(), data.size()); // little-endian, as on file
    wave::Ds64 sizes;
    sizes.dataSize = data.size();
    sizes.sampleCount = samples.size();
    testing_support::WriteFile(path,
                               WavBuilder()
                                   .Riff("RF64")
                                   .Raw(wave::Ds64ChunkBytes(sizes))
                                   .Format(3, 1, 48000, 4, 32, 2)
                                   .ChunkHeader("data", wave::kSizeInDs64)
                                   .Raw(data)
                                   .Bytes());
    auto audio = review::WavAudio::Open(path);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->FrameCount(), samples.size());
    const auto frames = audio->Read(0, 100);
    ASSERT_EQ(frames.size(), 100u);
    EXPECT_EQ(frames[50].left, 0.9f);
    EXPECT_EQ(frames[80].left, 0.0f) << "an infinity is drawn as silence";
}

} // namespace
