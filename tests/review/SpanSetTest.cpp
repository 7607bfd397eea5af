// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/SpanSet.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using review::Frame;
using review::Repair;
using review::SpanSet;

// Which frames of each channel the visits cover within first .. first + count - 1.
std::vector<std::array<bool, 2>>
Covered(const SpanSet& set, std::uint64_t first, std::uint64_t count)
{
    // Index 0 stands for the first frame of the range, not of the file.
    std::vector<std::array<bool, 2>> covered(count);
    // The visitor gets the channel as 1 or 2 and an offset counted from the start of the range.
    set.ForEachIn(first, count, [&](int channel, std::uint64_t offset, std::uint64_t length) {
        // A failure returns from the lambda only, before the loop can write past the vector.
        // ASSERT needs a function that returns void, which the lambda is and Covered is not.
        ASSERT_LE(offset + length, count);
        for (std::uint64_t i = offset; i < offset + length; ++i) {
            // A frame visited twice looks the same as one visited once, so overlapping spans may
            // be merged or not.
            covered[i][channel - 1] = true;
        }
    });
    return covered;
}

// Spans of many lengths, overlapping, in both channels, against a frame-by-frame check, over
// ranges that start and end inside spans.
TEST(SpanSet, VisitsExactlyTheFramesOfTheSpansInARange)
{
    // The fixed seed gives the same spans on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<Repair> spans;
    for (int i = 0; i < 300; ++i) {
        const std::uint32_t first = 1 + random() % 20000;
        // One span in ten may be up to 2000 frames long and the others up to 40, so long spans lie
        // over many short ones.
        const std::uint32_t length = 1 + (i % 10 == 0 ? random() % 2000 : random() % 40);
        spans.push_back(Repair{first, first + length - 1, 1 + static_cast<int>(random() % 2), 1});
    }
    spans.push_back(Repair{0, 10, 1, 1});  // not a frame range: ignored
    spans.push_back(Repair{50, 40, 2, 1}); // backwards: ignored
    const SpanSet set(spans);
    // No span reaches beyond frame 21999, so the first range takes in all of them and the fourth
    // runs past the last. The ranges of one frame test the smallest count.
    for (const auto& [first, count] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{
             {0, 25000}, {0, 1}, {4999, 313}, {19990, 16384}, {12345, 1}}) {
        const auto covered = Covered(set, first, count);
        for (std::uint64_t i = 0; i < count; ++i) {
            // Ranges count from 0 and spans from 1: index 0 of the range at 4999 is frame 5000.
            const std::uint64_t frame = first + i + 1;
            for (int channel = 1; channel <= 2; ++channel) {
                const bool expected = std::any_of(spans.begin(), spans.end(), [&](const Repair& r) {
                    // The span starting at 0 has to be left out by hand. The backwards one drops
                    // out by itself, as no frame is both at least 50 and at most 40.
                    return r.first != 0 && r.channel == channel && r.first <= frame &&
                           frame <= r.last;
                });
                ASSERT_EQ(covered[i][channel - 1], expected)
                    << "frame " << frame << " channel " << channel;
            }
        }
    }
}

TEST(SpanSet, RestoresOnlyTheSpansChannels)
{
    const SpanSet set({Repair{3, 4, 1, 1}, Repair{4, 6, 2, 2}});
    // The two channels differ, so a value copied into the wrong one is noticed.
    const std::vector<Frame> source(6, Frame{0.5f, 0.25f});
    std::vector<Frame> result(6, Frame{-1.0f, -1.0f});
    // Index i holds frame i + 2. The left span 3 to 4 therefore restores indexes 1 and 2, and the
    // right span 4 to 6 restores 2, 3 and 4.
    set.Restore(1, source, result); // frames 2 .. 7
    const std::vector<std::pair<float, float>> expected{
        {-1, -1}, {0.5f, -1}, {0.5f, 0.25f}, {-1, 0.25f}, {-1, 0.25f}, {-1, -1}};
    for (std::size_t i = 0; i < result.size(); ++i) {
        EXPECT_EQ(result[i].left, expected[i].first) << i;
        EXPECT_EQ(result[i].right, expected[i].second) << i;
    }
}

} // namespace
