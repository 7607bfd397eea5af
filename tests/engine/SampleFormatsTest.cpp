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
#include <bit>
#include <cmath>
#include <limits>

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
    bool floating = false; // 32-bit floating point, its samples given as their bits
};

// Interleaved samples of the frames in the layout: 24-bit ones are the 16-bit ones × 256, a mono
// file holds the left channel.
std::vector<std::int32_t> SamplesIn(const Frames& frames, const Layout& layout)
{
    // The factor cannot overflow 24 bits: the lowest 16-bit sample, -32768, becomes -8388608, the
    // lowest 24-bit one.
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
    const auto blockAlign = static_cast<std::uint16_t>(channels * layout.bytes);
    if (layout.extensible) {
        wav.Extensible(channels, rate, bits, 0, layout.floating ? 3 : 1);
    } else if (layout.floating) {
        wav.Format(3, channels, rate, blockAlign, bits, 2);
    } else {
        wav.Format(1, channels, rate, blockAlign, bits);
    }
    return wav.SampleData(samples, layout.bytes).Bytes();
}

// All that one pass leaves behind, copied out of the job and its recorders so that two runs can be
// compared after both have ended.
struct PassRun
{
    std::vector<std::uint8_t> output;
    // Offset of the first sample: 12 bytes of RIFF header, the format chunk (8 + 16, or 8 + 40 if
    // extensible) and 8 bytes of data chunk header, which makes 44 or 68.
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
        // A floating-point file's format chunk is 18 bytes (or 40), and a fact chunk follows it.
        const std::size_t formatBytes = layout.extensible ? 40 : layout.floating ? 18 : 16;
        run.headerSize = 28 + formatBytes + (layout.floating ? 12 : 0);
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
    // The first list holds the left channel's clicks, the second the right's. They differ, so a
    // mix-up of channels shows in counts and repairs. The count must be at least 3, or count - 3
    // wraps around.
    Frames frames = MusicWithClicks(count,
                                    {0, 1, 7, count / 3, count / 3 + 2, count - 3, count - 1},
                                    {0, 2, count / 2, count - 2});
    // A fixed seed makes each call return the same frames, which the tests that compare two runs
    // depend on.
    std::uint32_t seed = 777;
    // Up to 400 frames of noise, in the right channel only. With 6000 frames it covers indices
    // 1500 to 1899.
    for (std::size_t i = count / 4; i < count / 4 + 400 && i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The high half of the word is taken because the low bits of such a generator repeat after
        // short periods.
        frames[i].second = static_cast<std::int16_t>(seed >> 16);
    }
    return frames;
}

// Full-scale neighbours: the largest differences a 24-bit sample makes.
std::vector<std::int32_t> Extremes24(unsigned channels)
{
    std::vector<std::int32_t> samples = SamplesIn(PopsEverywhere(3000), {"", channels, 3, false});
    // Frames 1200 to 1299 swing between the two limits, so neighbours differ by 8388607 + 8388608
    // = 16777215. Dividing by the channel count gives both channels of a frame the same sign.
    for (std::size_t i = 1200 * channels; i < 1300 * channels; ++i) {
        samples[i] = (i / channels) % 2 == 0 ? -8388608 : 8388607;
    }
    return samples;
}

// Later suites pick entries by index: 1, 2, 5 and 6 as the 24-bit layouts, 0, 1, 3 and 5 as the
// mono ones. Reordering the table or inserting into it must be matched there.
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

// Parameters are shoulder width, pop window and sensitivity. In the third case the shoulder of 5
// is below 18 / 3 = 6; in the fourth two shoulders and the window span 2 × 20 + 6 = 46 frames, far
// fewer than the 400 of noise. A rate of 2 makes blocks of a single frame.
const WidthCase kWidths[] = {
    {"WorkedExampleWidths", {150, 15, 75}, 44100},
    {"NarrowestWidths", {5, 2, 100}, 44100},
    {"ShouldersWithinAThirdOfThePopWindow", {5, 18, 80}, 44100},
    {"PopOutlastsTheRing", {20, 6, 90}, 44100},
    {"OneFrameBlocksOfALowRate", {6, 3, 60}, 2},
};

// The fixture already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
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
                             // Joins both names, as in Mono24_NarrowestWidths. gtest needs the
                             // result to be unique within the suite and free of spaces and
                             // punctuation.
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
    // Frames are numbered from 1, hence the extra element, with index 0 unused. There are two rows
    // even for mono, so channel 1 or 2 maps to a row without a special case.
    std::vector<std::vector<bool>> inside(2, std::vector<bool>(frames + 1, false));
    for (const Repair& r : repairs) {
        // Both ends of a span belong to it: first 5 and last 7 mark frames 5, 6 and 7. The last
        // frame must not exceed the frame count.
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
    // The 16-bit side has the plain header even where the 24-bit one is extensible, so the
    // header's form must not affect the result either.
    const Layout sixteen{"", layout.channels, 2, false};
    const Frames frames = PopsEverywhere(6000);
    const PassRun expected =
        Run(FileOf(SamplesIn(frames, sixteen), sixteen, c.rate), sixteen, c.parameters);
    const PassRun run =
        Run(FileOf(SamplesIn(frames, layout), layout, c.rate), layout, c.parameters);
    EXPECT_EQ(run.left, expected.left);
    EXPECT_EQ(run.right, expected.right);
    EXPECT_EQ(run.repairs, expected.repairs);
    // With no repairs the equal lists above would be trivially equal.
    ASSERT_FALSE(expected.repairs.empty());
    ASSERT_EQ(run.postings.size(), expected.postings.size());
    for (std::size_t i = 0; i < run.postings.size(); ++i) {
        // Progress must be posted at the same frames with the same running counts, so pops have to
        // be counted in the same stretch of the file, not just add up to the same total.
        EXPECT_EQ(run.postings[i].currentFrame, expected.postings[i].currentFrame);
        EXPECT_EQ(run.postings[i].left, expected.postings[i].left);
        EXPECT_EQ(run.postings[i].right, expected.postings[i].right);
    }
    const auto inside = Repaired(expected.repairs, frames.size());
    ASSERT_EQ(run.samples.size(), expected.samples.size());
    for (std::size_t i = 0; i < run.samples.size(); ++i) {
        // Turns an interleaved index into a frame number from 1: in stereo, index 7 is the right
        // channel of frame 4.
        const std::size_t frame = i / layout.channels + 1;
        // Samples inside a span are left out because a redrawn line rounds differently at each
        // scale: a rise of 10 over 3 steps gives about 3 a step in 16 bits, but 2560 over 3 gives
        // about 853, not 768.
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
    // Same sample size and header form as the mono file, so the channel count is the only
    // difference between the two runs.
    const Layout stereo{"", 2, mono.bytes, mono.extensible};
    const Frames frames = PopsEverywhere(6000);
    const PassRun both =
        Run(FileOf(SamplesIn(frames, stereo), stereo, c.rate), stereo, c.parameters);
    const PassRun run = Run(FileOf(SamplesIn(frames, mono), mono, c.rate), mono, c.parameters);
    // Pops on the right must exist, or the test could not show that they stay out of the mono
    // result.
    ASSERT_GT(both.right, 0u);
    EXPECT_EQ(run.left, both.left);
    EXPECT_EQ(run.right, 0u);
    // Mono repairs are reported as channel 1, so the stereo list is reduced to that channel, in
    // its order, before comparing.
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
    // Clicks at 700, 2600, 4500 and so on, 53 in each channel. Those that fall inside a loud
    // passage are overwritten below.
    for (std::size_t at = 700; at < count; at += 1900) {
        clicks.push_back(at);
    }
    std::vector<std::int32_t> samples =
        SamplesIn(MusicWithClicks(count, clicks, clicks), {"", channels, 3, false});
    // Nine gaps against four passage lengths: the pairs would repeat only after 36 passages, and
    // the 24 that fit here are all different.
    const std::size_t gaps[] = {1500, 1800, 2100, 2400, 2700, 3000, 3600, 5400, 12000};
    std::uint32_t seed = 99;
    std::size_t at = 1500;
    for (std::size_t run = 0; at < count; ++run) {
        // Passages last 200, 600, 1000 or 1400 frames in turn.
        const std::size_t length = 200 + 400 * (run % 4);
        for (std::size_t i = at; i < std::min(at + length, count); ++i) {
            for (unsigned c = 0; c < channels; ++c) {
                seed = seed * 1103515245u + 12345u;
                // The last 30 frames of every 400 in a passage form a click. A passage of 200
                // frames has none, one of 1400 has three, at offsets 370, 770 and 1170.
                const bool click = (i - at) % 400 >= 370;
                // Outside clicks a sample is at least 3000000 in size, so neighbours of opposite
                // sign differ by at least 6000000, and some 358 such steps pass 2^31. A click
                // stays within 15 of 8388607, the highest 24-bit value.
                const std::int32_t size = click ? 8388607 - static_cast<std::int32_t>(seed >> 28)
                                                : 3000000 + static_cast<std::int32_t>(seed >> 12);
                // The channel number enters the sign, so in stereo the two channels of a frame
                // have opposite signs.
                samples[channels * i + c] = (i + c) % 2 == 0 ? size : -size;
            }
        }
        // The first passage covers frames 1500 to 1699 and the next starts at 1500 + 200 + 1500 =
        // 3200.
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
    // Computed once, ahead of the loop, as the expected result does not depend on the kernel.
    const ReferenceSamples expected = ReferenceFilter(
        samples, static_cast<int>(c.layout.channels), p.Shoulders, p.PopWindow, p.Sensitivity);
    // The quiet music is given only 53 clicks a channel, so at one pop each a count above 100
    // needs the loud passages too.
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

// All are 24-bit: with shoulders of 600, 16-bit differences of at most 65535 add up to about 39
// million, far below 2^31. At 1000 Hz a block is 999 frames, shorter than the 2 × 600 + 60 = 1260
// that two shoulders and the window span.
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
            // The data chunk's size field is the last four bytes of the header. Only the field
            // changes; the samples stay as written.
            wave::WriteU32(file.data() + header - 4, static_cast<std::uint32_t>(c.statedSize));
        }
        const PassRun run = Run(file, c.layout, {150, 15, 75});
        // Whole frames only, limited by both the stated size and the data present. A stated 599
        // bytes at 6 a frame gives 99 frames, 594 bytes; a stated 3000 with 99 mono frames gives
        // 297. Without a stated size the file's full length serves, which exceeds the data, so the
        // frame count decides.
        const std::size_t written =
            std::min<std::size_t>(c.frames,
                                  (c.statedSize >= 0 ? c.statedSize : file.size()) /
                                      (c.layout.channels * c.layout.bytes)) *
            c.layout.channels * c.layout.bytes;
        ASSERT_EQ(run.output.size(), header + written + written % 2);
        // Skips bytes 4 to 7, the RIFF size, and stops before the data chunk's header, since both
        // sizes may differ from the source's.
        EXPECT_TRUE(
            std::equal(run.output.begin(), run.output.begin() + 4, file.begin()) &&
            std::equal(run.output.begin() + 8, run.output.begin() + header - 8, file.begin() + 8))
            << "RIFF header (but its size) and format chunk as the source's";
        // The RIFF size counts the pad byte and the data size does not: 303 bytes of data make a
        // file of 44 + 303 + 1 = 348, with 340 and 303 in the two fields.
        EXPECT_EQ(wave::ReadU32(run.output.data() + 4), run.output.size() - 8);
        EXPECT_EQ(wave::ReadU32(run.output.data() + header - 4), written);
        // The music has no clicks, so the samples must come through unchanged, cut to the frames
        // written.
        EXPECT_EQ(run.samples,
                  SamplesIn(Frames(frames.begin(),
                                   frames.begin() + written / (c.layout.channels * c.layout.bytes)),
                            c.layout));
    }
}

// The bits of each 24-bit sample ÷ 2^23 as a float.
std::vector<std::int32_t> AsFloats(const std::vector<std::int32_t>& samples24)
{
    std::vector<std::int32_t> bits;
    for (const std::int32_t v : samples24) {
        bits.push_back(std::bit_cast<std::int32_t>(static_cast<float>(v) / 8388608.0f));
    }
    return bits;
}

float FloatOf(std::int32_t bits)
{
    return std::bit_cast<float>(bits);
}

const Layout kFloatLayouts[] = {
    {"MonoFloat", 1, 4, false, true},
    {"StereoFloat", 2, 4, false, true},
    {"ExtensibleMonoFloat", 1, 4, true, true},
    {"ExtensibleStereoFloat", 2, 4, true, true},
};

class FloatOf24Bit : public FormatPass,
                     public testing::WithParamInterface<std::tuple<Layout, WidthCase>>
{
};

// A float file of a 24-bit file's values ÷ 2^23 finds the same pops and redraws the same spans,
// with every processor's kernel; untouched samples stay as they were bit for bit, and redrawn ones
// lie on the straight line between the float ends.
TEST_P(FloatOf24Bit, FindsTheSamePopsAndSpansAsThe24BitFile)
{
    const auto& [layout, c] = GetParam();
    const Layout twentyFour{"", layout.channels, 3, false};
    for (const engine::Stereo16Kernel* kernel : engine::RunnableKernels()) {
        SCOPED_TRACE(kernel->name);
        const engine::ScopedPassKernel chosen(*kernel);
        for (const std::vector<std::int32_t>& samples24 :
             {SamplesIn(PopsEverywhere(45000), twentyFour), Extremes24(layout.channels)}) {
            const PassRun expected =
                Run(FileOf(samples24, twentyFour, c.rate), twentyFour, c.parameters);
            const std::vector<std::int32_t> floats = AsFloats(samples24);
            const PassRun run = Run(FileOf(floats, layout, c.rate), layout, c.parameters);
            ASSERT_FALSE(expected.repairs.empty());
            EXPECT_EQ(run.left, expected.left);
            EXPECT_EQ(run.right, expected.right);
            EXPECT_EQ(run.repairs, expected.repairs);
            ASSERT_EQ(run.samples.size(), floats.size());
            const std::size_t frames = floats.size() / layout.channels;
            const auto inside = Repaired(expected.repairs, frames);
            for (std::size_t i = 0; i < floats.size(); ++i) {
                const std::size_t frame = i / layout.channels + 1;
                if (!inside[i % layout.channels][frame]) {
                    ASSERT_EQ(run.samples[i], floats[i]) << "untouched sample " << i;
                } else {
                    // Within a 24-bit step per frame of the integer line, which rounds its step.
                    const double integerLine = expected.samples[i] / 8388608.0;
                    ASSERT_NEAR(FloatOf(run.samples[i]), integerLine, 1e-3) << "sample " << i;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SampleFormats,
                         FloatOf24Bit,
                         testing::Combine(testing::ValuesIn(kFloatLayouts),
                                          testing::ValuesIn(kWidths)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// A lone click on silence: its span is redrawn as the line between the float samples on either
// side, computed in floating point.
TEST_F(FormatPass, FloatRepairIsTheStraightLineBetweenItsEnds)
{
    const Layout mono{"", 1, 4, false, true};
    std::vector<std::int32_t> floats;
    for (int i = 0; i < 3000; ++i) {
        floats.push_back(std::bit_cast<std::int32_t>(0.25f + 1e-6f * static_cast<float>(i % 7)));
    }
    floats[1500] = std::bit_cast<std::int32_t>(0.9f);
    const PassRun run = Run(FileOf(floats, mono, 44100), mono, {150, 15, 75});
    ASSERT_EQ(run.repairs.size(), 1u);
    const Repair& r = run.repairs[0];
    ASSERT_GE(r.first, 2u);
    ASSERT_LE(r.first, 1501u);
    ASSERT_GE(r.last, 1501u);
    const double s = FloatOf(floats[r.first - 2]);
    const double e = FloatOf(floats[r.last - 1]);
    const double span = r.last - r.first + 1;
    for (std::uint32_t k = r.first; k <= r.last; ++k) {
        EXPECT_EQ(FloatOf(run.samples[k - 1]),
                  static_cast<float>(s + (e - s) * (k - r.first + 1) / span))
            << "frame " << k;
    }
}

// NaN (with its payload), infinities and values beyond ±1.0 pass bit for bit; a pop whose span or
// ends hold one of the non-finite ones is counted but left as it is, and the other pops are
// redrawn.
TEST_F(FormatPass, FloatNonFiniteSamplesAreNeverRepairedIntoOrFrom)
{
    const Layout stereo{"", 2, 4, false, true};
    const std::int32_t nan = 0x7FC01234;
    const std::int32_t inf = std::bit_cast<std::int32_t>(std::numeric_limits<float>::infinity());
    std::vector<std::int32_t> floats = AsFloats(
        SamplesIn(MusicWithClicks(12000, {2000, 5000, 8000}, {2000, 5000}), {"", 2, 3, false}));
    for (auto& f : floats) {
        f = std::bit_cast<std::int32_t>(FloatOf(f) * 256.0f); // 16-bit music on a float scale
    }
    floats[2 * 2000] = nan;      // left: the click itself
    floats[2 * 5003 + 1] = -inf; // right: just after the click, within its span or at its end
    floats[2 * 8000] = inf;      // left: the click itself
    floats[2 * 10000] = std::bit_cast<std::int32_t>(1.5f); // beyond full scale, on quiet music
    floats[2 * 10001 + 1] = std::bit_cast<std::int32_t>(-3.0f);
    const PassRun run = Run(FileOf(floats, stereo, 44100), stereo, {150, 15, 75});
    EXPECT_GE(run.left, 3u);
    EXPECT_GE(run.right, 2u);
    const auto touches = [&](const Repair& r) {
        for (std::uint32_t k = r.first - 1; k <= r.last; ++k) {
            if (!std::isfinite(FloatOf(floats[2 * (k - 1) + (r.channel - 1)]))) {
                return true;
            }
        }
        return false;
    };
    bool rightRedrawn = false;
    for (const Repair& r : run.repairs) {
        EXPECT_FALSE(touches(r)) << "channel " << r.channel << " frames " << r.first << ".."
                                 << r.last;
        rightRedrawn = rightRedrawn || (r.channel == 2 && r.first <= 2001 && r.last >= 2001);
    }
    EXPECT_TRUE(rightRedrawn) << "the right channel's first click has no non-finite sample";
    const auto inside = Repaired(run.repairs, 12000);
    for (std::size_t i = 0; i < floats.size(); ++i) {
        if (!inside[i % 2][i / 2 + 1]) {
            ASSERT_EQ(run.samples[i], floats[i]) << "sample " << i;
        }
    }
    const std::vector<std::uint8_t>& out = run.output;
    EXPECT_EQ(std::string(out.begin() + 38, out.begin() + 42), "fact");
    EXPECT_EQ(wave::ReadU32(out.data() + 46), 12000u) << "the fact chunk states the frames";
}

} // namespace
} // namespace engine_test
