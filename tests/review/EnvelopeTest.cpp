// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/Envelope.h"

#include "tests/engine/EngineFixtures.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using review::Envelope;
using review::Frame;

// Checks that envelopes, which hold a low and a high per channel for each column, come out the
// same as a plain scan of the frames gives. Ramp supplies frames, Reference works out the expected
// columns, and ExpectSame compares the two. One group of tests feeds frames in memory to an
// EnvelopeBuilder in pieces of various sizes. The other writes a WAV file and reads a range of it
// back through ReadEnvelope.
std::vector<Frame> Ramp(std::size_t count)
{
    std::vector<Frame> frames(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Both channels move, differently, so a column's extent depends on exactly which
        // frames it holds.
        frames[i] = Frame{static_cast<float>((i * 37) % 101) / 101.0f,
                          -static_cast<float>((i * 53) % 97) / 97.0f};
    }
    return frames;
}

// The obvious way: each column's frames found by its bounds and scanned. `total` frames are
// spread over the columns, of which the first frames.size() are there.
Envelope Reference(const std::vector<Frame>& frames, std::size_t columns, std::size_t total)
{
    Envelope envelope(columns);
    for (std::size_t c = 0; c < columns; ++c) {
        // Multiplying before dividing spreads the remainder over the columns: 1000 frames in 7
        // columns give the bounds 0, 142, 285, 428 and so on up to 1000. With 5 frames in 12
        // columns, columns 0 and 1 run from 0 to 0 and stay empty, and column 2 takes frame 0.
        const std::size_t from = total * c / columns;
        // When total exceeds the frames present, later columns have from at or above to, so the
        // scan below does not run and they keep their initial extents.
        const std::size_t to = std::min(total * (c + 1) / columns, frames.size());
        for (std::size_t i = from; i < to; ++i) {
            auto& [left, right] = envelope[c];
            left.low = std::min(left.low, frames[i].left);
            left.high = std::max(left.high, frames[i].left);
            right.low = std::min(right.low, frames[i].right);
            right.high = std::max(right.high, frames[i].right);
        }
    }
    return envelope;
}

void ExpectSame(const Envelope& actual, const Envelope& expected)
{
    // The sizes must agree before the loop indexes both by the length of actual. A failed ASSERT
    // leaves this helper but not the test that called it.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t c = 0; c < actual.size(); ++c) {
        for (int ch = 0; ch < 2; ++ch) {
            // Exact equality of floats is right here, because both sides pick their extremes from
            // the same sample values and do no arithmetic on them.
            ASSERT_EQ(actual[c][ch].low, expected[c][ch].low) << "column " << c;
            ASSERT_EQ(actual[c][ch].high, expected[c][ch].high) << "column " << c;
        }
    }
}

struct Shape
{
    const char* name;
    std::size_t frames;
    std::size_t columns;
    std::size_t piece; // frames handed in at a time
};

class EnvelopeShapes : public testing::TestWithParam<Shape>
{
};

TEST_P(EnvelopeShapes, EqualsTheColumnByColumnScan)
{
    const Shape& s = GetParam();
    const auto frames = Ramp(s.frames);
    review::EnvelopeBuilder builder(s.frames, s.columns);
    // The last piece may be short: 1000 frames in pieces of 333 end with a piece of one frame.
    // With no frames Add is not called at all, and piece must not be 0 or the loop would stand
    // still.
    for (std::size_t at = 0; at < frames.size(); at += s.piece) {
        builder.Add(frames.data() + at, std::min(s.piece, frames.size() - at));
    }
    ExpectSame(builder.Columns(), Reference(frames, s.columns, s.frames));
}

INSTANTIATE_TEST_SUITE_P(Pieces,
                         EnvelopeShapes,
                         testing::Values(Shape{"FrameByFrame", 1000, 7, 1},
                                         Shape{"PiecesAcrossColumns", 1000, 7, 333},
                                         Shape{"MoreColumnsThanFrames", 5, 12, 2},
                                         Shape{"OneColumn", 999, 1, 100},
                                         Shape{"AsManyColumnsAsFrames", 640, 640, 64},
                                         Shape{"Overview", 300007, 4096, 65536},
                                         Shape{"NoFrames", 0, 8, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// More frames handed in than announced are ignored rather than written past the columns.
TEST(EnvelopeBuilder, IgnoresFramesPastTheAnnouncedCount)
{
    const auto frames = Ramp(200);
    review::EnvelopeBuilder builder(100, 10);
    builder.Add(frames.data(), frames.size());
    // The total of 100 makes Reference stop at frame 100 although 200 are there, ten frames to a
    // column.
    ExpectSame(builder.Columns(), Reference(frames, 10, 100));
}

struct Range
{
    const char* name;
    // Counted from 0, unlike the frames of a Repair, and first + count may run past the end of the
    // file.
    std::uint64_t first;
    std::uint64_t count;
    std::size_t columns;
};

class EnvelopeOfAFile : public testing::TestWithParam<Range>
{
};

// A range read from a file gives the envelope of its frames; frames past the end of the data
// leave their columns empty.
TEST_P(EnvelopeOfAFile, HoldsTheFramesOfTheRange)
{
    const Range& r = GetParam();
    engine_test::TempDir dir;
    const auto samples = testing_support::MusicWithClicks(50000, {100, 49999}, {0, 30000});
    testing_support::WriteFile(dir.Path("a.wav"), testing_support::CanonicalWav(samples));
    auto audio = review::WavAudio::Open(dir.Path("a.wav"));
    ASSERT_TRUE(audio);

    std::vector<Frame> frames;
    for (std::uint64_t i = r.first; i < r.first + r.count && i < samples.size(); ++i) {
        // Dividing by 32768, a power of two, is exact in a float, so the later comparison needs no
        // tolerance.
        frames.push_back(Frame{samples[i].first / 32768.0f, samples[i].second / 32768.0f});
    }
    // The total is the count asked for, not the number of frames found. In PastTheEnd 10000 frames
    // over 100 columns make 100 a column, and the 5000 frames present fill columns 0 to 49.
    const Envelope expected = Reference(frames, r.columns, r.count);
    ExpectSame(review::ReadEnvelope(*audio, r.first, r.count, r.columns), expected);
}

INSTANTIATE_TEST_SUITE_P(Ranges,
                         EnvelopeOfAFile,
                         testing::Values(Range{"Whole", 0, 50000, 300},
                                         Range{"Middle", 12345, 20000, 77},
                                         Range{"PastTheEnd", 45000, 10000, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
