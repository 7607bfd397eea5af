// SPDX-License-Identifier: GPL-3.0-or-later
// The filter pass on every layout processed besides 16-bit stereo PCM: checked against the slow
// reference filter, and against 16-bit stereo itself through the two invariants that tie the
// formats together (24-bit samples that are 16-bit ones × 256; a mono file and the left channel of
// a stereo one).

#include "EngineFixtures.h"
#include "ReferenceFilter.h"
#include "engine/kernels/KernelChoice.h"
#include "wave/Wave.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace engine_test {
namespace {

using engine::PassParameters;
using engine::PassResult;
using testing_support::Frames;
using testing_support::MusicWithClicks;
using testing_support::WavBuilder;

struct Layout
{
    const char* name;
    unsigned channels;
    unsigned bytes; // per sample
    bool extensible;
};

// Interleaved samples of the frames in the layout: 24-bit ones are the 16-bit ones × 256, a mono
// file holds the left channel.
std::vector<std::int32_t> SamplesIn(const Frames& frames, const Layout& layout)
{
    const std::int32_t scale = layout.bytes == 3 ? 256 : 1;
    std::vector<std::int32_t> samples;
    for (const auto& [left, right] : frames) {
        samples.push_back(left * scale);
        if (layout.channels == 2) {
            samples.push_back(right * scale);
        }
    }
    return samples;
}

std::vector<std::uint8_t>
FileOf(const std::vector<std::int32_t>& samples, const Layout& layout, std::uint32_t rate)
{
    const auto channels = static_cast<std::uint16_t>(layout.channels);
    const auto bits = static_cast<std::uint16_t>(8 * layout.bytes);
    WavBuilder wav;
    wav.Riff();
    if (layout.extensible) {
        wav.Extensible(channels, rate, bits);
    } else {
        wav.Format(1, channels, rate, static_cast<std::uint16_t>(channels * layout.bytes), bits);
    }
    return wav.SampleData(samples, layout.bytes).Bytes();
}

struct PassRun
{
    std::vector<std::uint8_t> output;
    std::size_t headerSize;
    std::vector<std::int32_t> samples; // of the output
    std::uint32_t left;
    std::uint32_t right;
    std::vector<Repair> repairs;
    std::vector<Posting> postings;
};

class FormatPass : public testing::Test
{
protected:
    PassRun
    Run(const std::vector<std::uint8_t>& file, const Layout& layout, const PassParameters& p)
    {
        const std::string in = dir.Path("in.wav");
        const std::string out = dir.Path("out.wav");
        testing_support::WriteFile(in, file);
        RecordingStatus status;
        RecordingRepairs repairs;
        auto job = PrepareJob(1, {p}, in, out, status, &repairs);
        job->Status = engine::JobStatus::Pass1;
        EXPECT_EQ(job->FilterPass(in, out, p), PassResult::Done);
        PassRun run;
        run.output = testing_support::ReadFile(out);
        run.headerSize = layout.extensible ? 68u : 44u;
        run.samples = testing_support::SamplesOf(run.output, run.headerSize, layout.bytes);
        run.left = job->LeftPops;
        run.right = job->RightPops;
        run.repairs = repairs.repairs;
        run.postings = status.postings;
        return run;
    }

    TempDir dir;
    ScriptedServices services;
};

// Pops in both channels, at both ends and in the middle, on quiet music; and noise bursts longer
// than the ring, so that a pop outlasts its start cell.
Frames PopsEverywhere(std::size_t count)
{
    Frames frames = MusicWithClicks(count,
                                    {0, 1, 7, count / 3, count / 3 + 2, count - 3, count - 1},
                                    {0, 2, count / 2, count - 2});
    std::uint32_t seed = 777;
    for (std::size_t i = count / 4; i < count / 4 + 400 && i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        frames[i].second = static_cast<std::int16_t>(seed >> 16);
    }
    return frames;
}

// Full-scale neighbours: the largest differences a 24-bit sample makes.
std::vector<std::int32_t> Extremes24(unsigned channels)
{
    std::vector<std::int32_t> samples = SamplesIn(PopsEverywhere(3000), {"", channels, 3, false});
    for (std::size_t i = 1200 * channels; i < 1300 * channels; ++i) {
        samples[i] = (i / channels) % 2 == 0 ? -8388608 : 8388607;
    }
    return samples;
}

const Layout kLayouts[] = {
    {"Mono16", 1, 2, false},
    {"Mono24", 1, 3, false},
    {"Stereo24", 2, 3, false},
    {"ExtensibleMono16", 1, 2, true},
    {"ExtensibleStereo16", 2, 2, true},
    {"ExtensibleMono24", 1, 3, true},
    {"ExtensibleStereo24", 2, 3, true},
};

struct WidthCase
{
    const char* name;
    PassParameters parameters;
    std::uint32_t rate;
};

const WidthCase kWidths[] = {
    {"WorkedExampleWidths", {150, 15, 75}, 44100},
    {"NarrowestWidths", {5, 2, 100}, 44100},
    {"ShouldersWithinAThirdOfThePopWindow", {5, 18, 80}, 44100},
    {"PopOutlastsTheRing", {20, 6, 90}, 44100},
    {"OneFrameBlocksOfALowRate", {6, 3, 60}, 2},
};

class FormatMatchesReference : public FormatPass,
                               public testing::WithParamInterface<std::tuple<Layout, WidthCase>>
{
};

// The pass over samples against the reference: every sample written, the counts and the repairs.
void ExpectReference(const PassRun& run,
                     const std::vector<std::int32_t>& samples,
                     const Layout& layout,
                     const PassParameters& p)
{
    const ReferenceSamples expected = ReferenceFilter(
        samples, static_cast<int>(layout.channels), p.Shoulders, p.PopWindow, p.Sensitivity);
    ASSERT_EQ(run.samples.size(), expected.samples.size());
    for (std::size_t i = 0; i < run.samples.size(); ++i) {
        ASSERT_EQ(run.samples[i], expected.samples[i]) << "sample " << i;
    }
    EXPECT_EQ(run.left, expected.leftPops);
    EXPECT_EQ(run.right, expected.rightPops);
    std::vector<Repair> expectedRepairs;
    for (const ReferenceRepair& r : expected.repairs) {
        expectedRepairs.push_back({1, r.channel, r.first, r.last});
    }
    EXPECT_EQ(run.repairs, expectedRepairs);
    EXPECT_GT(expected.leftPops, 0u) << "the case must exercise repairs";
}

TEST_P(FormatMatchesReference, OutputCountsAndRepairs)
{
    const auto& [layout, c] = GetParam();
    const PassParameters& p = c.parameters;
    // Every processor's version of the block arithmetic, each against the reference.
    for (const engine::Stereo16Kernel* kernel : engine::RunnableKernels()) {
        SCOPED_TRACE(kernel->name);
        const engine::ScopedPassKernel chosen(*kernel);
        // Longer than a block of any layout, so that pops fall across the ends of blocks.
        for (const std::vector<std::int32_t>& samples :
             {SamplesIn(PopsEverywhere(45000), layout),
              layout.bytes == 3 ? Extremes24(layout.channels)
                                : SamplesIn(PopsEverywhere(900), layout)}) {
            ExpectReference(Run(FileOf(samples, layout, c.rate), layout, p), samples, layout, p);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SampleFormats,
                         FormatMatchesReference,
                         testing::Combine(testing::ValuesIn(kLayouts), testing::ValuesIn(kWidths)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// Recordings longer than the point where the filter's buffers first move their history to the
// front (4 blocks + N - 1 frames: 131,071 + N frames of mono, 65,535 + N of stereo), several times
// over. A rate above the length lets every block be whole, so that the moves fall at block ends
// with pops across them.
struct LongCase
{
    Layout layout;
    std::size_t frames;
};

const LongCase kLongCases[] = {
    {{"Mono16", 1, 2, false}, 400000},
    {{"Mono24", 1, 3, false}, 400000},
    {{"Stereo24", 2, 3, false}, 200000},
};

class LongFormatMatchesReference
    : public FormatPass,
      public testing::WithParamInterface<std::tuple<LongCase, const engine::Stereo16Kernel*>>
{
};

TEST_P(LongFormatMatchesReference, OutputCountsAndRepairs)
{
    const auto& [c, kernel] = GetParam();
    const engine::ScopedPassKernel chosen(*kernel);
    const PassParameters p{6, 3, 60};
    const std::size_t blockFrames = 32768 / c.layout.channels;
    const std::vector<std::int32_t> samples =
        SamplesIn(ClicksAcrossBlockEnds(c.frames, blockFrames, p.Shoulders), c.layout);
    ExpectReference(Run(FileOf(samples, c.layout, 384000), c.layout, p), samples, c.layout, p);
}

INSTANTIATE_TEST_SUITE_P(SampleFormats,
                         LongFormatMatchesReference,
                         testing::Combine(testing::ValuesIn(kLongCases), EveryKernel()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).layout.name) + "_" +
                                    std::get<1>(info.param)->name;
                         });

// Frames of each channel inside a repaired span.
std::vector<std::vector<bool>> Repaired(const std::vector<Repair>& repairs, std::size_t frames)
{
    std::vector<std::vector<bool>> inside(2, std::vector<bool>(frames + 1, false));
    for (const Repair& r : repairs) {
        std::fill(inside[r.channel - 1].begin() + r.first,
                  inside[r.channel - 1].begin() + r.last + 1,
                  true);
    }
    return inside;
}

class ScaledBy256 : public FormatPass,
                    public testing::WithParamInterface<std::tuple<Layout, WidthCase>>
{
};

// Scaling every difference by 256 scales both sides of each comparison of the pop test, so the
// same pops are found and the same spans redrawn; only the lines' steps may round differently.
TEST_P(ScaledBy256, FindsTheSamePopsAndRedrawsTheSameSpans)
{
    const auto& [layout, c] = GetParam();
    const Layout sixteen{"", layout.channels, 2, false};
    const Frames frames = PopsEverywhere(6000);
    const PassRun expected =
        Run(FileOf(SamplesIn(frames, sixteen), sixteen, c.rate), sixteen, c.parameters);
    const PassRun run =
        Run(FileOf(SamplesIn(frames, layout), layout, c.rate), layout, c.parameters);
    EXPECT_EQ(run.left, expected.left);
    EXPECT_EQ(run.right, expected.right);
    EXPECT_EQ(run.repairs, expected.repairs);
    ASSERT_FALSE(expected.repairs.empty());
    ASSERT_EQ(run.postings.size(), expected.postings.size());
    for (std::size_t i = 0; i < run.postings.size(); ++i) {
        EXPECT_EQ(run.postings[i].currentFrame, expected.postings[i].currentFrame);
        EXPECT_EQ(run.postings[i].left, expected.postings[i].left);
        EXPECT_EQ(run.postings[i].right, expected.postings[i].right);
    }
    const auto inside = Repaired(expected.repairs, frames.size());
    ASSERT_EQ(run.samples.size(), expected.samples.size());
    for (std::size_t i = 0; i < run.samples.size(); ++i) {
        const std::size_t frame = i / layout.channels + 1;
        if (!inside[i % layout.channels][frame]) {
            ASSERT_EQ(run.samples[i], expected.samples[i] * 256) << "untouched sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    SampleFormats,
    ScaledBy256,
    testing::Combine(testing::Values(kLayouts[1], kLayouts[2], kLayouts[5], kLayouts[6]),
                     testing::ValuesIn(kWidths)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

class MonoIsTheLeftChannel : public FormatPass,
                             public testing::WithParamInterface<std::tuple<Layout, WidthCase>>
{
};

// The right channel of the stereo file has pops of its own, which must not reach the mono result.
TEST_P(MonoIsTheLeftChannel, PopsRepairsAndOutput)
{
    const auto& [mono, c] = GetParam();
    const Layout stereo{"", 2, mono.bytes, mono.extensible};
    const Frames frames = PopsEverywhere(6000);
    const PassRun both =
        Run(FileOf(SamplesIn(frames, stereo), stereo, c.rate), stereo, c.parameters);
    const PassRun run = Run(FileOf(SamplesIn(frames, mono), mono, c.rate), mono, c.parameters);
    ASSERT_GT(both.right, 0u);
    EXPECT_EQ(run.left, both.left);
    EXPECT_EQ(run.right, 0u);
    std::vector<Repair> left;
    std::copy_if(both.repairs.begin(),
                 both.repairs.end(),
                 std::back_inserter(left),
                 [](const Repair& r) { return r.channel == 1; });
    EXPECT_EQ(run.repairs, left);
    ASSERT_EQ(run.samples.size() * 2, both.samples.size());
    for (std::size_t i = 0; i < run.samples.size(); ++i) {
        ASSERT_EQ(run.samples[i], both.samples[2 * i]) << "frame " << i + 1;
    }
    for (std::size_t i = 0; i < run.postings.size(); ++i) {
        EXPECT_EQ(run.postings[i].left, both.postings[i].left);
        EXPECT_EQ(run.postings[i].right, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SampleFormats,
    MonoIsTheLeftChannel,
    testing::Combine(testing::Values(kLayouts[0], kLayouts[1], kLayouts[3], kLayouts[5]),
                     testing::ValuesIn(kWidths)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// Quiet music with clicks, broken by loud passages (each channel's samples near full scale and
// alternating in sign, with clicks of their own) whose region sums pass 2^31, at gaps that leave
// the blocks needing 64-bit sums in runs of every length, some resuming while the last run's sums
// are still in the ring.
std::vector<std::int32_t> LoudPassages(unsigned channels)
{
    const std::size_t count = 100000;
    std::vector<std::size_t> clicks;
    for (std::size_t at = 700; at < count; at += 1900) {
        clicks.push_back(at);
    }
    std::vector<std::int32_t> samples =
        SamplesIn(MusicWithClicks(count, clicks, clicks), {"", channels, 3, false});
    const std::size_t gaps[] = {1500, 1800, 2100, 2400, 2700, 3000, 3600, 5400, 12000};
    std::uint32_t seed = 99;
    std::size_t at = 1500;
    for (std::size_t run = 0; at < count; ++run) {
        const std::size_t length = 200 + 400 * (run % 4);
        for (std::size_t i = at; i < std::min(at + length, count); ++i) {
            for (unsigned c = 0; c < channels; ++c) {
                seed = seed * 1103515245u + 12345u;
                const bool click = (i - at) % 400 >= 370;
                const std::int32_t size = click ? 8388607 - static_cast<std::int32_t>(seed >> 28)
                                                : 3000000 + static_cast<std::int32_t>(seed >> 12);
                samples[channels * i + c] = (i + c) % 2 == 0 ? size : -size;
            }
        }
        at += length + gaps[run % std::size(gaps)];
    }
    return samples;
}

struct LoudCase
{
    const char* name;
    Layout layout;
    std::uint32_t rate; // blocks end at every check step, rate - 1 frames apart at up to 1000 Hz
};

class LoudPassagesMatchReference : public FormatPass, public testing::WithParamInterface<LoudCase>
{
};

TEST_P(LoudPassagesMatchReference, OutputCountsAndRepairs)
{
    const LoudCase& c = GetParam();
    const PassParameters p{600, 60, 100};
    const std::vector<std::int32_t> samples = LoudPassages(c.layout.channels);
    const ReferenceSamples expected = ReferenceFilter(
        samples, static_cast<int>(c.layout.channels), p.Shoulders, p.PopWindow, p.Sensitivity);
    EXPECT_GT(expected.leftPops, 100u) << "the case must find pops in loud and quiet passages";
    for (const engine::Stereo16Kernel* kernel : engine::RunnableKernels()) {
        SCOPED_TRACE(kernel->name);
        const engine::ScopedPassKernel chosen(*kernel);
        const PassRun run = Run(FileOf(samples, c.layout, c.rate), c.layout, p);
        ASSERT_EQ(run.samples.size(), expected.samples.size());
        for (std::size_t i = 0; i < run.samples.size(); ++i) {
            ASSERT_EQ(run.samples[i], expected.samples[i]) << "sample " << i;
        }
        EXPECT_EQ(run.left, expected.leftPops);
        EXPECT_EQ(run.right, expected.rightPops);
    }
}

const LoudCase kLoudCases[] = {
    {"Stereo24BlocksShorterThanTheRing", {"", 2, 3, false}, 1000},
    {"Mono24BlocksShorterThanTheRing", {"", 1, 3, false}, 1000},
    {"Stereo24LongestBlocks", {"", 2, 3, false}, 44100},
    {"Mono24LongestBlocks", {"", 1, 3, true}, 96000},
};

INSTANTIATE_TEST_SUITE_P(SampleFormats,
                         LoudPassagesMatchReference,
                         testing::ValuesIn(kLoudCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The output keeps the source's format fields, an extensible chunk whole, and sizes that match
// the frames written, with the pad byte after data of an odd size.
TEST_F(FormatPass, OutputKeepsTheFormatAndCountsTheFramesWritten)
{
    struct
    {
        const char* name;
        Layout layout;
        std::size_t frames;
        std::int64_t statedSize; // -1: as written
    } cases[] = {
        {"mono 24-bit, odd data", {"", 1, 3, false}, 101, -1},
        {"stereo 24-bit, extensible", {"", 2, 3, true}, 100, -1},
        {"stereo 16-bit, extensible", {"", 2, 2, true}, 100, -1},
        {"mono 24-bit, data ends before its stated size", {"", 1, 3, false}, 99, 3000},
        {"stereo 24-bit, data size not whole frames", {"", 2, 3, false}, 100, 599},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Frames frames = MusicWithClicks(c.frames, {}, {});
        std::vector<std::uint8_t> file = FileOf(SamplesIn(frames, c.layout), c.layout, 96000);
        const std::size_t header = c.layout.extensible ? 68 : 44;
        if (c.statedSize >= 0) {
            wave::WriteU32(file.data() + header - 4, static_cast<std::uint32_t>(c.statedSize));
        }
        const PassRun run = Run(file, c.layout, {150, 15, 75});
        const std::size_t written =
            std::min<std::size_t>(c.frames,
                                  (c.statedSize >= 0 ? c.statedSize : file.size()) /
                                      (c.layout.channels * c.layout.bytes)) *
            c.layout.channels * c.layout.bytes;
        ASSERT_EQ(run.output.size(), header + written + written % 2);
        EXPECT_TRUE(
            std::equal(run.output.begin(), run.output.begin() + 4, file.begin()) &&
            std::equal(run.output.begin() + 8, run.output.begin() + header - 8, file.begin() + 8))
            << "RIFF header (but its size) and format chunk as the source's";
        EXPECT_EQ(wave::ReadU32(run.output.data() + 4), run.output.size() - 8);
        EXPECT_EQ(wave::ReadU32(run.output.data() + header - 4), written);
        EXPECT_EQ(run.samples,
                  SamplesIn(Frames(frames.begin(),
                                   frames.begin() + written / (c.layout.channels * c.layout.bytes)),
                            c.layout));
    }
}

} // namespace
} // namespace engine_test
