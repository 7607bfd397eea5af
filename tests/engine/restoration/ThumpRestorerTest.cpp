// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/ThumpRestorer.h"

#include "ArProcess.h"
#include "engine/restoration/ThumpChannels.h"
#include "engine/restoration/ThumpSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

using engine::restoration::ThumpRestorer;
using engine::restoration::ThumpSettingsFor;
using engine::restoration::ThumpSpan;

constexpr std::int32_t kRate = 44100;
constexpr std::size_t kLength = 3 * kRate;
constexpr int kThumpLength = 250;

// Music the model can follow: a few low partials over a resonant AR process, at 16-bit scale.
std::vector<double> Music()
{
    const std::vector<double> resonance = {1.0, -1.6, 0.8};
    std::vector<double> x = restoration_test::ArProcess(resonance, kLength, 25.0, 12345);
    for (std::size_t n = 0; n < kLength; ++n) {
        const double t = static_cast<double>(n) / kRate;
        x[n] += 3000 * std::sin(2 * std::numbers::pi * 196 * t) +
                1800 * std::sin(2 * std::numbers::pi * 329.6 * t + 1.0) +
                900 * std::sin(2 * std::numbers::pi * 523.3 * t + 2.0);
    }
    return x;
}

// What a thump detector must leave alone: loud notes with a quick attack of 2 ms, and record
// ticks of one to three samples (onset candidates, steps far above the music's recent movement,
// that the fit must reject). A note that leaps to full strength within one sample is a thump to
// this method, as it was to its prototype: real notes rise over milliseconds.
void AddNotesAndTicks(std::vector<double>& x)
{
    const double frequencies[] = {110.0, 220.0, 440.0, 880.0};
    const double attack = 0.002 * kRate;
    for (int i = 0; i < 8; ++i) {
        const std::size_t start = 9000 + 14000 * static_cast<std::size_t>(i);
        const double f = frequencies[i % 4];
        for (std::size_t t = 0; start + t < x.size(); ++t) {
            const double seconds = static_cast<double>(t) / kRate;
            const double rise =
                t < attack ? 0.5 - 0.5 * std::cos(std::numbers::pi * t / attack) : 1.0;
            x[start + t] += 6000 * rise * std::exp(-seconds / 0.4) *
                            std::sin(2 * std::numbers::pi * f * seconds);
        }
        const std::size_t tick = start + 7000;
        for (std::size_t t = 0; t <= static_cast<std::size_t>(i % 3); ++t) {
            x[tick + t] += (i % 2 == 0 ? 9000.0 : -9000.0);
        }
    }
}

// A thump: a sharp step into a smooth swing that dies away within kThumpLength samples.
void AddThump(std::vector<double>& x, std::size_t onset, double peak)
{
    for (int t = 0; t < kThumpLength; ++t) {
        const double u = static_cast<double>(t) / kThumpLength;
        x[onset + t] += peak * (1 - u) * (1 - u) * std::cos(2 * std::numbers::pi * u / 1.2);
    }
}

std::vector<std::int32_t> Samples(const std::vector<double>& x, std::int32_t scale)
{
    std::vector<std::int32_t> out(x.size());
    for (std::size_t n = 0; n < x.size(); ++n) {
        out[n] =
            static_cast<std::int32_t>(std::nearbyint(std::clamp(x[n], -32768.0, 32767.0))) * scale;
    }
    return out;
}

struct Restored
{
    std::vector<std::int32_t> output;
    std::vector<ThumpSpan> spans;
    std::uint32_t thumps;
    std::uint32_t fitted;
    std::size_t unreported = 0; // changed samples pulled before their span was reported
};

// Streams the samples through in pushes of `piece`, pulling whatever is finished after each.
Restored Restore(const std::vector<std::int32_t>& in,
                 std::int32_t fullScale,
                 std::size_t piece,
                 int strength = engine::restoration::kThumpStrengthDefault)
{
    ThumpRestorer restorer(ThumpSettingsFor(kRate, strength), fullScale);
    Restored r;
    std::vector<std::int32_t> buffer(8192);
    std::size_t covering = 0; // the first span that may cover the next sample pulled
    auto pull = [&] {
        const std::size_t from = r.output.size();
        while (std::size_t n = restorer.Pull(buffer)) {
            r.output.insert(r.output.end(), buffer.begin(), buffer.begin() + n);
        }
        for (const ThumpSpan& span : restorer.TakeSpans()) {
            r.spans.push_back(span);
        }
        // A changed sample is pulled only once the span it belongs to has been reported.
        for (std::size_t i = from; i < r.output.size(); ++i) {
            const auto at = static_cast<std::int64_t>(i);
            while (covering < r.spans.size() && r.spans[covering].last < at) {
                ++covering;
            }
            const bool reported = covering < r.spans.size() && r.spans[covering].first <= at;
            r.unreported += r.output[i] != in[i] && !reported ? 1 : 0;
        }
    };
    for (std::size_t at = 0; at < in.size(); at += piece) {
        const std::size_t n = std::min(piece, in.size() - at);
        restorer.Push(std::span(in).subspan(at, n));
        pull();
    }
    restorer.Finish();
    pull();
    r.thumps = restorer.Thumps();
    r.fitted = restorer.Fitted();
    return r;
}

std::vector<ThumpSpan> ChangedRuns(const std::vector<std::int32_t>& a,
                                   const std::vector<std::int32_t>& b)
{
    std::vector<ThumpSpan> runs;
    for (std::size_t n = 0; n < a.size(); ++n) {
        if (a[n] != b[n]) {
            if (runs.empty() || runs.back().last != static_cast<std::int64_t>(n) - 1) {
                runs.push_back({static_cast<std::int64_t>(n), static_cast<std::int64_t>(n)});
            } else {
                runs.back().last = static_cast<std::int64_t>(n);
            }
        }
    }
    return runs;
}

double ErrorEnergy(const std::vector<std::int32_t>& x, const std::vector<std::int32_t>& clean)
{
    double sum = 0.0;
    for (std::size_t n = 0; n < x.size(); ++n) {
        const double d = static_cast<double>(x[n]) - clean[n];
        sum += d * d;
    }
    return sum;
}

struct Scale
{
    const char* name;
    std::int32_t factor;
    std::int32_t fullScale;
};

class ThumpRestorerTest : public testing::TestWithParam<Scale>
{
};

TEST_P(ThumpRestorerTest, LeavesCleanMusicBitForBit)
{
    std::vector<double> music = Music();
    AddNotesAndTicks(music);
    const std::vector<std::int32_t> clean = Samples(music, GetParam().factor);
    const Restored r = Restore(clean, GetParam().fullScale, 4096);
    EXPECT_GE(r.fitted, 8U); // every tick went through the whole fit
    EXPECT_EQ(r.output, clean);
    EXPECT_TRUE(r.spans.empty());
    EXPECT_EQ(r.thumps, 0U);
}

TEST_P(ThumpRestorerTest, RemovesThumpsAndReportsExactlyTheSamplesChanged)
{
    const std::vector<double> music = Music();
    std::vector<double> damaged = music;
    const std::vector<std::size_t> onsets = {30000, 61000, 100000};
    for (const std::size_t onset : onsets) {
        AddThump(damaged, onset, onset == 61000 ? -14000 : 12000);
    }
    const std::vector<std::int32_t> clean = Samples(music, GetParam().factor);
    const std::vector<std::int32_t> in = Samples(damaged, GetParam().factor);
    const Restored r = Restore(in, GetParam().fullScale, 4096);
    ASSERT_EQ(r.output.size(), in.size());
    EXPECT_EQ(r.thumps, onsets.size());
    for (const std::size_t onset : onsets) {
        const auto from = static_cast<std::ptrdiff_t>(onset) - 20;
        const auto to = static_cast<std::ptrdiff_t>(onset) + kThumpLength + 20;
        const std::vector<std::int32_t> before(in.begin() + from, in.begin() + to);
        const std::vector<std::int32_t> after(r.output.begin() + from, r.output.begin() + to);
        const std::vector<std::int32_t> truth(clean.begin() + from, clean.begin() + to);
        const double gain = 10 * std::log10(ErrorEnergy(before, truth) / ErrorEnergy(after, truth));
        EXPECT_GE(gain, 10.0) << onset;
    }
    EXPECT_EQ(r.spans, ChangedRuns(in, r.output));
    EXPECT_EQ(r.unreported, 0U);
    // Nothing away from the thumps was touched.
    for (const ThumpSpan& span : r.spans) {
        const bool near = std::any_of(onsets.begin(), onsets.end(), [&](std::size_t onset) {
            return span.first >= static_cast<std::int64_t>(onset) - 1 &&
                   span.last < static_cast<std::int64_t>(onset) + 341;
        });
        EXPECT_TRUE(near) << span.first << ".." << span.last;
    }
}

TEST_P(ThumpRestorerTest, GivesTheSameSamplesHoweverTheyArePushed)
{
    std::vector<double> damaged = Music();
    AddThump(damaged, 50000, 15000);
    AddThump(damaged, 50300, -9000); // a second thump inside the first one's look-ahead
    const std::vector<std::int32_t> in = Samples(damaged, GetParam().factor);
    const Restored whole = Restore(in, GetParam().fullScale, in.size());
    EXPECT_GE(whole.thumps, 1U);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{777}, std::size_t{4096}}) {
        const Restored r = Restore(in, GetParam().fullScale, piece);
        EXPECT_EQ(r.output, whole.output) << piece;
        EXPECT_EQ(r.spans, whole.spans) << piece;
        EXPECT_EQ(r.unreported, 0U) << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales,
                         ThumpRestorerTest,
                         testing::Values(Scale{"sixteen", 1, 32768},
                                         Scale{"twentyFour", 256, 8388608}),
                         [](const testing::TestParamInfo<Scale>& info) {
                             return std::string(info.param.name);
                         });

// A drum hit (a low swing that rises within 0.3 ms and dies away within a few milliseconds: the
// music's own) with a click of `clickLength` samples on its attack. Together they have the sharp
// onset and the decaying body of a thump.
std::vector<double> ClickOnDrum(std::size_t at, int clickLength, double clickPeak)
{
    std::vector<double> x = Music();
    const double rise = 0.0003 * kRate;
    for (std::size_t t = 0; at + t < x.size(); ++t) {
        const double seconds = static_cast<double>(t) / kRate;
        const double envelope = t < rise ? 0.5 - 0.5 * std::cos(std::numbers::pi * t / rise) : 1.0;
        x[at + t] += 12000 * envelope * std::exp(-seconds / 0.0012) *
                     std::sin(2 * std::numbers::pi * 70 * seconds);
    }
    for (int t = 0; t < clickLength; ++t) {
        x[at + static_cast<std::size_t>(t)] += clickPeak;
    }
    return x;
}

TEST(ThumpRestorerClickTest, TakesNoClickOnMusicForAThump)
{
    // The click ends inside the redrawn onset gap, so what the fit finds after it is the drum:
    // the fit alone takes it for a thump's body, the click's return tells it apart.
    const engine::restoration::ThumpSettings guarded = ThumpSettingsFor(kRate, 5);
    engine::restoration::ThumpSettings unguarded = guarded;
    unguarded.maxReturn = 1e9;
    for (const int length : {3, 5, 8, 10}) {
        for (const double peak : {-14000.0, 9000.0}) {
            const std::vector<std::int32_t> in = Samples(ClickOnDrum(60000, length, peak), 1);
            ThumpRestorer fitOnly(unguarded, 32768);
            fitOnly.Push(in);
            fitOnly.Finish();
            EXPECT_EQ(fitOnly.Thumps(), 1U) << length << " " << peak;
            ThumpRestorer restorer(guarded, 32768);
            restorer.Push(in);
            restorer.Finish();
            EXPECT_EQ(restorer.Thumps(), 0U) << length << " " << peak;
            std::vector<std::int32_t> out(in.size());
            ASSERT_EQ(restorer.Pull(out), in.size());
            EXPECT_EQ(out, in) << length << " " << peak;
            EXPECT_TRUE(restorer.TakeSpans().empty());
        }
    }
}

TEST(ThumpRestorerEdgeTest, PassesOnWhatItCannotJudge)
{
    // A thump too near the start for the model's history, one too near the end for its look-
    // ahead, and a recording shorter than either: all come out as they went in.
    const engine::restoration::ThumpSettings s = ThumpSettingsFor(kRate, 5);
    std::vector<double> damaged = Music();
    AddThump(damaged, static_cast<std::size_t>(s.History() - s.stepWindow - 10), 12000);
    AddThump(damaged, kLength - static_cast<std::size_t>(s.LookAhead()) + 10, 12000);
    const std::vector<std::int32_t> in = Samples(damaged, 1);
    const Restored r = Restore(in, 32768, 4096);
    EXPECT_EQ(r.output, in);
    EXPECT_EQ(r.fitted, 0U);
    const std::vector<std::int32_t> shortIn(in.begin(), in.begin() + 100);
    EXPECT_EQ(Restore(shortIn, 32768, 7).output, shortIn);
}

TEST(ThumpStrengthTest, LowerStrengthLeavesQuieterThumps)
{
    std::vector<double> damaged = Music();
    AddThump(damaged, 60000, 3000); // about −21 dBFS: above the default's floor, below 1's
    const std::vector<std::int32_t> in = Samples(damaged, 1);
    EXPECT_EQ(Restore(in, 32768, 4096, engine::restoration::kThumpStrengthDefault).thumps, 1U);
    const Restored gentle = Restore(in, 32768, 4096, engine::restoration::kThumpStrengthMin);
    EXPECT_EQ(gentle.thumps, 0U);
    EXPECT_EQ(gentle.output, in);
}

TEST(ThumpChannelsTest, KeepsChannelsApartAndNamesThemInRepairs)
{
    // A thump in each channel at its own place, the right channel quieter: each channel comes
    // out as it does alone, on the calling thread or on threads of its own.
    std::vector<double> left = Music();
    std::vector<double> right = Music();
    AddThump(left, 40000, 12000);
    AddThump(right, 70000, -9000);
    for (double& v : right) {
        v *= 0.5;
    }
    const std::vector<std::int32_t> l = Samples(left, 1);
    const std::vector<std::int32_t> r = Samples(right, 1);
    std::vector<std::int32_t> frames;
    for (std::size_t n = 0; n < l.size(); ++n) {
        frames.push_back(l[n]);
        frames.push_back(r[n]);
    }
    const Restored leftAlone = Restore(l, 32768, 4096);
    const Restored rightAlone = Restore(r, 32768, 4096);
    std::vector<engine::restoration::ThumpRepair> expected;
    for (const ThumpSpan& span : leftAlone.spans) {
        expected.push_back({0, span.first, span.last});
    }
    for (const ThumpSpan& span : rightAlone.spans) {
        expected.push_back({1, span.first, span.last});
    }
    ASSERT_EQ(leftAlone.thumps, 1U);
    ASSERT_EQ(rightAlone.thumps, 1U);
    for (const bool parallel : {false, true}) {
        engine::restoration::ThumpChannels channels(
            2, kRate, 32768, engine::restoration::kThumpStrengthDefault, parallel);
        channels.Push(frames);
        channels.Finish();
        std::vector<std::int32_t> out(frames.size());
        ASSERT_EQ(channels.Pull(out), l.size());
        EXPECT_EQ(channels.TakeRepairs(), expected);
        for (std::size_t n = 0; n < l.size(); ++n) {
            ASSERT_EQ(out[2 * n], leftAlone.output[n]) << n;
            ASSERT_EQ(out[2 * n + 1], rightAlone.output[n]) << n;
        }
        EXPECT_EQ(channels.Thumps(0), 1U);
        EXPECT_EQ(channels.Thumps(1), 1U);
    }
}

} // namespace
