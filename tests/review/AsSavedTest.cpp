// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/AsSaved.h"

#include "review/LineRepair.h"
#include "review/ModelFill.h"
#include "tests/engine/EngineFixtures.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

namespace {

using review::Repair;

// What the views draw and the player plays before a save: the source in spans taken back, the
// straight line or the model fill in repairs to be made, and the result everywhere else; at the
// file's first frame too, where the line starts from 0.
TEST(AsSaved, ShowsTheResultAsTheNextSaveLeavesIt)
{
    engine_test::TempDir dir;
    const auto source = testing_support::MusicWithClicks(4000, {100}, {3000});
    testing_support::Frames resultFrames = source;
    // Halving sets the result apart from the source, so the checks below can tell which file a
    // shown sample came from.
    for (auto& [left, right] : resultFrames) {
        left = static_cast<std::int16_t>(left / 2);
        right = static_cast<std::int16_t>(right / 2);
    }
    const std::string path = dir.Path("result.wav");
    testing_support::WriteFile(path, testing_support::CanonicalWav(resultFrames));
    auto result = review::WavAudio::Open(path);
    ASSERT_TRUE(result);
    auto sourceAudio = dir.Path("source.wav");
    testing_support::WriteFile(sourceAudio, testing_support::CanonicalWav(source));
    auto sourceFile = review::WavAudio::Open(sourceAudio);

    // Repairs count frames from 1 and include the last one: this span covers indices 2000 to 2009
    // of channel 1.
    const review::SpanSet takenBack({{2001, 2010, 1, 1}});
    const std::vector<Repair> made{{1, 8, 2, review::kManualPass},
                                   {1001, 1020, 1, 0},
                                   {2501, 2511, 2, review::kManualPass, review::Fill::Model}};
    std::vector<Repair> all = made;
    all.push_back(takenBack.Spans().front());
    const review::SpanSet repaired(all);
    const review::AsSaved asSaved(takenBack, made, repaired);
    // Read in two pieces, split inside the second line.
    for (const std::uint64_t first : {0ull, 1010ull}) {
        // The pieces are indices 0..1009 and 1010..2999; the repair 1001..1020 covers indices
        // 1000..1019, so ten of its samples fall in each.
        const std::size_t count = first == 0 ? 1010 : 3000 - 1010;
        const auto s = sourceFile->Read(first, count);
        auto frames = result->Read(first, count);
        // Changes frames in place. In the second piece, the line split by the boundary starts from
        // index 999, which frames does not hold.
        asSaved.Apply(*result, first, s, frames);
        const auto shown = [&](std::uint64_t frame) { return frames[frame - first]; };
        const auto stored = [&](std::uint64_t frame, int channel) {
            return (channel == 1 ? resultFrames[frame].first : resultFrames[frame].second) /
                   32768.0f;
        };
        for (const Repair& r : made) {
            // A line runs from the frame before the span to the span's own last frame: for
            // 1001..1020, from index 999 to index 1019.
            const auto line =
                r.fill == review::Fill::Model
                    ? *review::FilledSamples(*result, r, repaired)
                    : review::LineSamples(
                          r.first == 1
                              ? 0
                              : static_cast<std::int32_t>(stored(r.first - 2, r.channel) * 32768),
                          static_cast<std::int32_t>(stored(r.last - 1, r.channel) * 32768),
                          r.Length());
            // Clips the repair to this piece: 1001..1020 is checked at line positions 0..9, then
            // 10..19, and a repair wholly outside the piece runs no iterations.
            for (std::uint64_t f = std::max<std::uint64_t>(first, r.first - 1u);
                 f < std::min<std::uint64_t>(first + count, r.last);
                 ++f) {
                const float drawn = r.channel == 1 ? shown(f).left : shown(f).right;
                EXPECT_EQ(drawn * 32768.0f, static_cast<float>(line[f - (r.first - 1)])) << f;
            }
        }
        // Index 2005 would lie past the end of the first piece. There only channel 1 is taken
        // back, so the right side keeps the result's sample; at 2500 the model fill is on channel
        // 2, so the left side keeps its own.
        if (first > 0) {
            EXPECT_EQ(shown(2005).left, source[2005].first / 32768.0f);
            EXPECT_EQ(shown(2005).right, stored(2005, 2));
            EXPECT_EQ(shown(2500).left, stored(2500, 1));
        }
    }
}

} // namespace
