// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/SpanFill.h"

#include "ArProcess.h"
#include "engine/restoration/ArModel.h"
#include "engine/restoration/FillModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace engine::restoration;
using restoration_test::ArProcess;

// Music-like material, quantised.
std::vector<std::int32_t> Music(std::size_t n, std::uint32_t seed)
{
    const std::vector<double> model{1.0, -2.2, 2.3, -1.5, 0.7, -0.2};
    const std::vector<double> x = ArProcess(model, n, 30.0, seed);
    std::vector<std::int32_t> q(n);
    for (std::size_t t = 0; t < n; ++t) {
        // Limited to the 16-bit range before the cast, as the filler is told a full scale of
        // 32768.
        q[t] = static_cast<std::int32_t>(std::clamp(std::round(x[t]), -32768.0, 32767.0));
    }
    return q;
}

// The spans redrawn as a detection pass draws them: a straight line from the frame before each
// span to its last frame, in integer steps.
std::vector<std::int32_t> WithLines(std::vector<std::int32_t> x,
                                    const std::vector<FaultySpan>& spans)
{
    // Spans run from `first` up to but not including `end`. They may not be empty, as the length
    // divides below, and may not start at frame 0, as the line needs the frame before.
    for (const FaultySpan& s : spans) {
        const std::int64_t start = x[static_cast<std::size_t>(s.first - 1)];
        const std::int64_t span = s.end - s.first;
        // Whole-number division drops the remainder, so the line may stop short of the last
        // frame's old value: from 100 to 110 over 4 frames the step is 2, and the frames become
        // 102, 104, 106 and 108.
        const std::int64_t step = (x[static_cast<std::size_t>(s.end - 1)] - start) / span;
        for (std::int64_t j = 1; j <= span; ++j) {
            x[static_cast<std::size_t>(s.first - 1 + j)] =
                static_cast<std::int32_t>(start + j * step);
        }
    }
    return x;
}

// The fill worked out on the whole recording at once, group by group, as the streaming filler
// promises to: spans closer than the order together, each group only with the order's clean
// frames either side inside the recording and no more faulty frames than the context.
std::vector<std::int32_t> WholeRecordingFill(std::vector<std::int32_t> x,
                                             const std::vector<FaultySpan>& spans,
                                             std::uint32_t sampleRate)
{
    const int p = ModelOrder(sampleRate);
    const std::int64_t context = ModelContext(sampleRate);
    const auto n = static_cast<std::int64_t>(x.size());
    // All groups read this untouched copy and write to x, so one group's fill does not feed into
    // the next one's model.
    const std::vector<std::int32_t> input = x;
    for (std::size_t from = 0; from < spans.size();) {
        std::size_t to = from + 1;
        // Chains spans while the gap to the one before is under the order, so a group can grow
        // over many spans. Needs them sorted and apart.
        while (to < spans.size() && spans[to].first - spans[to - 1].end < p) {
            ++to;
        }
        const std::int64_t first = spans[from].first;
        const std::int64_t end = spans[to - 1].end;
        // Counts the frames inside the spans only; the clean frames between them do not use up the
        // limit.
        std::int64_t faulty = 0;
        for (std::size_t s = from; s < to; ++s) {
            faulty += spans[s].end - spans[s].first;
        }
        const std::int64_t lo = std::max<std::int64_t>(0, first - context);
        const std::int64_t hi = std::min(n, end + context);
        // A group near an end of the recording, or with too many faulty frames, keeps its lines.
        if (first - lo >= p && hi - end >= p && faulty <= context) {
            std::vector<double> window(input.begin() + lo, input.begin() + hi);
            std::vector<bool> usable(window.size(), true);
            std::vector<std::int32_t> missing;
            // Goes through all spans, not just the group's: a neighbour that reaches into the
            // window must not shape the model either. The max and min cut it to the window.
            for (const FaultySpan& s : spans) {
                for (std::int64_t f = std::max(s.first, lo); f < std::min(s.end, hi); ++f) {
                    usable[static_cast<std::size_t>(f - lo)] = false;
                }
            }
            for (std::size_t s = from; s < to; ++s) {
                for (std::int64_t f = spans[s].first; f < spans[s].end; ++f) {
                    // Only the group's own frames are solved for, as positions within the window.
                    // A neighbour's frames stay at their line values.
                    missing.push_back(static_cast<std::int32_t>(f - lo));
                }
            }
            std::vector<double> values(missing.size());
            const std::vector<double> a = FitBurgMasked(window, usable, p);
            // When the solver reports failure the input's values stay in place.
            if (InterpolateLsar(window, missing, a, values)) {
                for (std::size_t i = 0; i < missing.size(); ++i) {
                    // `lo` turns the window position back into a frame of the recording. Limiting
                    // comes before rounding, so the result fits 16 bits.
                    x[static_cast<std::size_t>(lo + missing[i])] = static_cast<std::int32_t>(
                        std::lround(std::clamp(values[i], -32768.0, 32767.0)));
                }
            }
        }
        // Goes on with the first span that was not in this group.
        from = to;
    }
    return x;
}

std::vector<std::int32_t> Fill(const std::vector<std::int32_t>& in,
                               const std::vector<FaultySpan>& spans,
                               std::uint32_t sampleRate,
                               std::size_t chunk,
                               std::int64_t* mostHeld = nullptr)
{
    // The filler is given all the spans before the first push, so it can know what lies ahead.
    SpanFiller filler({sampleRate, 32768}, spans);
    std::vector<std::int32_t> out;
    std::vector<std::int32_t> buffer(5000);
    std::int64_t pushed = 0;
    const auto pull = [&] {
        while (const std::size_t n = filler.Pull(buffer)) {
            out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
        }
    };
    for (std::size_t i = 0; i < in.size(); i += chunk) {
        const std::size_t n = std::min(chunk, in.size() - i);
        filler.Push(std::span(in).subspan(i, n));
        pushed += static_cast<std::int64_t>(n);
        pull();
        // Raises the caller's value and does not reset it, so it must be set before the call.
        // Taken after the pull, so it counts frames that the filler still keeps.
        if (mostHeld != nullptr) {
            *mostHeld = std::max(*mostHeld, pushed - std::ssize(out));
        }
    }
    // Frames waiting for context that will not come are released here; the pull after it fetches
    // them.
    filler.Finish();
    pull();
    return out;
}

struct FillCase
{
    const char* name;
    std::uint32_t sampleRate;
    std::size_t chunk;
};

class SpanFillIn : public testing::TestWithParam<FillCase>
{
};

// Isolated spans, a pair closer than the order (solved together), one too near the start and one
// too near the end to have the order's frames there (kept), and one longer than the context
// (kept): the streamed fill equals the whole-recording one, changes nothing outside the spans,
// and holds back no more than a group and its context.
TEST_P(SpanFillIn, EqualsTheWholeRecordingFillAndTouchesOnlyTheSpans)
{
    const FillCase& c = GetParam();
    const double f = c.sampleRate / 44100.0;
    // Scales positions given at 44100 Hz to the case's rate and drops the fraction: 3000 becomes
    // 6530 at 96000 Hz.
    const auto at = [f](double frames) { return static_cast<std::int64_t>(frames * f); };
    // The fifth span is one frame over the context, the smallest length that must be kept. The
    // last one ends 12 frames before the end of the recording at both rates.
    const std::vector<FaultySpan> spans{{at(10), at(18)},
                                        {at(3000), at(3009)},
                                        {at(7000), at(7004)},
                                        {at(7030), at(7040)},
                                        {at(12000), at(12000) + ModelContext(c.sampleRate) + 1},
                                        {at(20000), at(20001)},
                                        {at(30000) - 20, at(30000) - 12}};
    const std::vector<std::int32_t> lined =
        WithLines(Music(static_cast<std::size_t>(at(30000)), 5), spans);
    const std::vector<std::int32_t> expected = WholeRecordingFill(lined, spans, c.sampleRate);
    std::int64_t mostHeld = 0;
    const std::vector<std::int32_t> filled = Fill(lined, spans, c.sampleRate, c.chunk, &mostHeld);
    ASSERT_EQ(filled.size(), lined.size());
    // Exact equality with the plain version, which makes the result independent of the push size
    // too.
    EXPECT_EQ(filled, expected);
    std::vector<bool> inSpan(lined.size(), false);
    for (const FaultySpan& s : spans) {
        std::fill(inSpan.begin() + s.first, inSpan.begin() + s.end, true);
    }
    std::size_t changed = 0;
    for (std::size_t t = 0; t < lined.size(); ++t) {
        EXPECT_TRUE(inSpan[t] || filled[t] == lined[t]) << t;
        changed += filled[t] != lined[t];
    }
    // A filler that passed the lines through would satisfy the loop above, so some frames must
    // have changed.
    EXPECT_GT(changed, 20u) << "the isolated spans and the pair are redrawn";
    // Checks one frame inside each of the three spans that must keep their lines.
    for (const std::size_t kept : {spans[0].first, spans[4].first + 100, spans[6].first + 3}) {
        EXPECT_EQ(filled[static_cast<std::size_t>(kept)], lined[static_cast<std::size_t>(kept)]);
    }
    const std::int64_t group = spans[4].end - spans[4].first;
    // The longest group with context on both sides, plus one push, as a push may arrive just
    // before frames become ready.
    EXPECT_LE(mostHeld, group + 2 * ModelContext(c.sampleRate) + std::int64_t(c.chunk));
}

// 1 << 20 is more than the 30000 frames, so that case sends them all in a single push.
INSTANTIATE_TEST_SUITE_P(SpanFiller,
                         SpanFillIn,
                         testing::Values(FillCase{"OneAtATime", 44100, 1},
                                         FillCase{"OddPushes", 44100, 333},
                                         FillCase{"OnePush", 44100, 1 << 20},
                                         FillCase{"At96k", 96000, 4096}),
                         [](const testing::TestParamInfo<FillCase>& info) {
                             return std::string(info.param.name);
                         });

// Notes over a little noise: across a span the model follows what is playing, the line only
// joins its ends.
std::vector<std::int32_t> Tones(std::size_t n, std::uint32_t seed)
{
    const double pi = 3.14159265358979323846;
    const std::vector<double> hiss = ArProcess(std::vector<double>{1.0}, n, 3.0, seed);
    std::vector<std::int32_t> x(n);
    for (std::size_t t = 0; t < n; ++t) {
        const double s = t / 44100.0;
        // The amplitudes add up to 10500, which leaves ample room in 16 bits, so no limiting is
        // needed.
        x[t] = static_cast<std::int32_t>(std::round(
            6000.0 * std::sin(2 * pi * 440.0 * s) + 3000.0 * std::sin(2 * pi * 1375.0 * s + 1.0) +
            1500.0 * std::sin(2 * pi * 3100.0 * s + 2.0) + hiss[t]));
    }
    return x;
}

TEST(SpanFiller, RedrawsSpansCloserToTheMusicThanTheLine)
{
    const std::vector<std::int32_t> clean = Tones(20000, 9);
    std::vector<FaultySpan> spans;
    // Gives 20 spans of 6 frames, far from each other and from both ends, so each should be solved
    // alone. Six frames are nearly half a cycle of the 3100 Hz tone, which a straight line cannot
    // follow.
    for (std::int64_t t = 1000; t + 1000 < 20000; t += 900) {
        spans.push_back({t, t + 6});
    }
    const std::vector<std::int32_t> lined = WithLines(clean, spans);
    const std::vector<std::int32_t> filled = Fill(lined, spans, 44100, 4096);
    double lineError = 0.0;
    double fillError = 0.0;
    for (std::size_t t = 0; t < clean.size(); ++t) {
        lineError += std::pow(lined[t] - clean[t], 2);
        fillError += std::pow(filled[t] - clean[t], 2);
    }
    // Outside the spans the lined signal equals the clean one, so the line's error comes from the
    // spans alone. The fill must be 10 dB better.
    EXPECT_LT(fillError, lineError / 10);
}

struct JoinCase
{
    const char* name;
    std::vector<FaultySpan> given;
    // Expected in rising order, without overlaps or empty spans.
    std::vector<FaultySpan> joined;
};

class SpanJoin : public testing::TestWithParam<JoinCase>
{
};

TEST_P(SpanJoin, SortsJoinsAndDropsEmptySpans)
{
    EXPECT_EQ(JoinedSpans(GetParam().given), GetParam().joined);
}

// Ends are exclusive, so {10, 20} and {20, 25} leave no frame between them and become one. In
// "Inside" the result must keep the larger end, 40, not the end of the span that came last. {10,
// 10} holds no frame and disappears.
INSTANTIATE_TEST_SUITE_P(
    SpanFiller,
    SpanJoin,
    testing::Values(JoinCase{"Apart", {{30, 40}, {10, 20}}, {{10, 20}, {30, 40}}},
                    JoinCase{"Overlapping", {{10, 20}, {15, 30}}, {{10, 30}}},
                    JoinCase{"Touching", {{10, 20}, {20, 25}}, {{10, 25}}},
                    JoinCase{"Inside", {{10, 40}, {15, 20}}, {{10, 40}}},
                    JoinCase{"Empty", {{10, 10}, {5, 6}}, {{5, 6}}}),
    [](const testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

} // namespace
