// SPDX-License-Identifier: GPL-3.0-or-later
// The model fill of a span: least-squares AR interpolation from a model fitted around the span
// with every repair left out, checked against a dense solve; the line where the model has no
// room; the same values on every run.

#include "review/ModelFill.h"

#include "engine/restoration/ArModel.h"
#include "engine/restoration/FillModel.h"
#include "review/LineRepair.h"
#include "tests/engine/EngineFixtures.h"
#include "tests/review/ArProcess.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

using review::Fill;
using review::Repair;
using review_test::ArProcess;

struct Fixture
{
    std::string path;
    std::vector<std::int32_t> samples; // interleaved
    unsigned channels;
    std::uint32_t rate;
};

Fixture Write(const std::string& path,
              std::vector<std::int32_t> samples,
              unsigned channels,
              unsigned bits,
              std::uint32_t rate)
{
    testing_support::WavBuilder()
        .Riff()
        .Format(1,
                static_cast<std::uint16_t>(channels),
                rate,
                static_cast<std::uint16_t>(channels * bits / 8),
                static_cast<std::uint16_t>(bits))
        .SampleData(samples, bits / 8)
        .WriteTo(path);
    return {path, std::move(samples), channels, rate};
}

// The values minimising the summed squared prediction error of x under a, x[missing] free:
// every error that sees a missing sample as a row of a dense system, its normal equations
// (with the ridge InterpolateLsar documents) solved by Gaussian elimination with pivoting.
// Slow and plainly right.
std::vector<double> DenseLeastSquares(const std::vector<double>& x,
                                      const std::vector<std::size_t>& missing,
                                      const std::vector<double>& a)
{
    const std::size_t p = a.size() - 1;
    const std::size_t n = missing.size();
    std::vector<std::vector<long double>> normal(n, std::vector<long double>(n + 1, 0.0L));
    for (std::size_t t = p; t < x.size(); ++t) {
        std::vector<long double> row(n, 0.0L);
        long double known = 0.0L;
        for (std::size_t k = 0; k <= p; ++k) {
            const auto at = std::find(missing.begin(), missing.end(), t - k);
            if (at != missing.end()) {
                row[static_cast<std::size_t>(at - missing.begin())] += a[k];
            } else {
                known += a[k] * x[t - k];
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < n; ++j) {
                normal[i][j] += row[i] * row[j];
            }
            normal[i][n] -= row[i] * known;
        }
    }
    // The interpolation's documented ridge, 1e-9 of the filter's energy on the diagonal.
    long double energy = 0.0L;
    for (const double c : a) {
        energy += static_cast<long double>(c) * c;
    }
    for (std::size_t i = 0; i < n; ++i) {
        normal[i][i] += 1e-9L * energy;
    }
    for (std::size_t col = 0; col < n; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < n; ++r) {
            if (std::abs(normal[r][col]) > std::abs(normal[pivot][col])) {
                pivot = r;
            }
        }
        std::swap(normal[col], normal[pivot]);
        for (std::size_t r = 0; r < n; ++r) {
            if (r != col) {
                const long double f = normal[r][col] / normal[col][col];
                for (std::size_t c = col; c <= n; ++c) {
                    normal[r][c] -= f * normal[col][c];
                }
            }
        }
    }
    std::vector<double> values(n);
    for (std::size_t i = 0; i < n; ++i) {
        values[i] = static_cast<double>(normal[i][n] / normal[i][i]);
    }
    return values;
}

struct ReferenceCase
{
    const char* name;
    unsigned channels;
    unsigned bits;
    std::uint32_t rate;
    double amplitude;
    int channel;
};

class ModelFillReference : public testing::TestWithParam<ReferenceCase>
{
};

// Frames 1201 .. 1212 filled, frame 1213 the good one after them, with another repair of the
// channel in the context (left out of the fit) and one of the other channel beside the span
// (no bar to the model); a clipped fixture too, whose fill is clamped as the reference's.
TEST_P(ModelFillReference, EqualsTheDenseLeastSquaresSolveOfItsModel)
{
    const ReferenceCase& c = GetParam();
    engine_test::TempDir dir;
    const std::size_t frames = 3000;
    auto samples = ArProcess(frames, c.channels, c.amplitude);
    const std::int32_t top = (1 << (c.bits - 1)) - 1;
    for (auto& s : samples) {
        s = std::clamp(s, -top - 1, top);
    }
    const Fixture fixture = Write(dir.Path("ar.wav"), samples, c.channels, c.bits, c.rate);
    auto audio = review::WavAudio::Open(fixture.path);
    ASSERT_TRUE(audio);

    const Repair span{1201, 1213, c.channel, review::kManualPass, Fill::Model};
    const Repair other{1101, 1110, c.channel, 1};
    std::vector<Repair> all{span, other};
    if (c.channels == 2) {
        all.push_back({1205, 1208, 3 - c.channel, 2});
    }
    const review::SpanSet repaired(all);
    ASSERT_FALSE(review::WhyNoModel(span, repaired, frames, c.rate));
    const auto filled = review::FilledSamples(*audio, span, repaired);
    ASSERT_TRUE(filled);
    ASSERT_EQ(filled->size(), span.Length());

    const int order = review::ModelOrder(c.rate);
    const std::size_t context = review::ModelContext(c.rate);
    const std::size_t lo = span.first - 1 - context;
    const std::size_t hi = std::min(frames, span.last - 1 + context);
    std::vector<double> x;
    std::vector<bool> usable;
    for (std::size_t f = lo; f < hi; ++f) {
        x.push_back(fixture.samples[f * c.channels + static_cast<std::size_t>(c.channel - 1)]);
        const bool inSpan = f >= span.first - 1 && f < span.last - 1;
        const bool inOther = f >= other.first - 1 && f < other.last;
        usable.push_back(!inSpan && !inOther);
    }
    const auto a = engine::restoration::FitBurgMasked(x, usable, order);
    std::vector<std::size_t> missing;
    for (std::size_t f = span.first - 1; f < span.last - 1; ++f) {
        missing.push_back(f - lo);
    }
    const auto values = DenseLeastSquares(x, missing, a);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double bounded = std::clamp(values[i], -top - 1.0, static_cast<double>(top));
        EXPECT_EQ((*filled)[i], std::lround(bounded)) << "frame " << span.first + i;
    }
    EXPECT_EQ(filled->back(), x[span.last - 1 - lo]) << "the good frame keeps its own";
}

INSTANTIATE_TEST_SUITE_P(Layouts,
                         ModelFillReference,
                         testing::Values(ReferenceCase{"Mono16At8k", 1, 16, 8000, 3000.0, 1},
                                         ReferenceCase{"Stereo24At44k", 2, 24, 44100, 400000.0, 2},
                                         ReferenceCase{
                                             "Stereo16ClippedAt22k", 2, 16, 22050, 300000.0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ModelFill, OrderAndContextFollowTheRate)
{
    EXPECT_EQ(review::ModelOrder(44100), 48);
    EXPECT_EQ(review::ModelContext(44100), 1024u);
    EXPECT_EQ(review::ModelOrder(96000), 104);
    EXPECT_EQ(review::ModelContext(96000), 2229u);
    EXPECT_EQ(review::ModelOrder(1000), 2);
    EXPECT_EQ(review::ModelContext(1000), 23u);
}

// With every sample usable the fit is the engine's Burg fit; what is left out does not reach
// the model, whatever it holds.
TEST(MaskedBurg, IsBurgsFitOfTheUsableSamplesOnly)
{
    const auto samples = ArProcess(800, 1, 3000.0);
    std::vector<double> x(samples.begin(), samples.end());
    const std::vector<bool> all(x.size(), true);
    const auto masked = engine::restoration::FitBurgMasked(x, all, 12);
    const auto plain = engine::restoration::FitBurg(x, 12);
    ASSERT_EQ(masked.size(), plain.size());
    for (std::size_t k = 0; k < plain.size(); ++k) {
        EXPECT_NEAR(masked[k], plain[k], 1e-9) << k;
    }

    std::vector<bool> usable = all;
    std::fill(usable.begin() + 300, usable.begin() + 320, false);
    const auto fitted = engine::restoration::FitBurgMasked(x, usable, 12);
    for (std::size_t t = 300; t < 320; ++t) {
        x[t] = t % 2 == 0 ? 30000.0 : -30000.0; // a burst the fit must not see
    }
    EXPECT_EQ(engine::restoration::FitBurgMasked(x, usable, 12), fitted);
    const auto seen = engine::restoration::FitBurg(x, 12);
    EXPECT_GT(std::abs(seen[1] - fitted[1]), 0.01) << "the burst changes a fit that sees it";
}

struct RoomCase
{
    const char* name;
    Repair span;
    std::vector<Repair> others;
    std::optional<review::NoModel> why;
};

class ModelFillRoom : public testing::TestWithParam<RoomCase>
{
};

// At 8 kHz the order is 9: the model needs 9 frames each side, in the file and clear of the
// channel's other repairs; where it has not, the fill is the line, exactly.
TEST_P(ModelFillRoom, FallsBackToTheLineWithTheReason)
{
    const RoomCase& c = GetParam();
    engine_test::TempDir dir;
    constexpr std::uint32_t kFrames = 600;
    const Fixture fixture = Write(dir.Path("room.wav"), ArProcess(kFrames, 2, 3000.0), 2, 16, 8000);
    auto audio = review::WavAudio::Open(fixture.path);
    ASSERT_EQ(review::ModelOrder(8000), 9);
    std::vector<Repair> all = c.others;
    all.push_back(c.span);
    const review::SpanSet repaired(all);
    EXPECT_EQ(review::WhyNoModel(c.span, repaired, kFrames, 8000), c.why);
    const auto filled = review::FilledSamples(*audio, c.span, repaired);
    ASSERT_TRUE(filled);
    Repair line = c.span;
    line.fill = Fill::Line;
    const auto drawn = review::FilledSamples(*audio, line, repaired);
    if (c.why) {
        EXPECT_EQ(*filled, *drawn);
    } else {
        EXPECT_NE(*filled, *drawn);
    }
}

constexpr int kManual = review::kManualPass;

INSTANTIATE_TEST_SUITE_P(
    Cases,
    ModelFillRoom,
    testing::Values(
        RoomCase{"NineFramesBefore", {10, 15, 1, kManual, Fill::Model}, {}, std::nullopt},
        RoomCase{
            "EightFramesBefore", {9, 15, 1, kManual, Fill::Model}, {}, review::NoModel::AtStart},
        RoomCase{"FirstFrame", {1, 4, 2, kManual, Fill::Model}, {}, review::NoModel::AtStart},
        RoomCase{"NineFramesAfter", {580, 592, 1, kManual, Fill::Model}, {}, std::nullopt},
        RoomCase{
            "EightFramesAfter", {580, 593, 1, kManual, Fill::Model}, {}, review::NoModel::AtEnd},
        RoomCase{"LastFrame", {590, 600, 2, kManual, Fill::Model}, {}, review::NoModel::AtEnd},
        RoomCase{"RepairNineBefore",
                 {300, 305, 1, kManual, Fill::Model},
                 {{280, 290, 1, 1}},
                 std::nullopt},
        RoomCase{"RepairEightBefore",
                 {300, 305, 1, kManual, Fill::Model},
                 {{280, 291, 1, 1}},
                 review::NoModel::NearRepair},
        RoomCase{"RepairRightAfter",
                 {300, 305, 1, kManual, Fill::Model},
                 {{310, 312, 1, kManual, Fill::Line}},
                 review::NoModel::NearRepair},
        RoomCase{"OverlappingRepair",
                 {300, 305, 2, kManual, Fill::Model},
                 {{302, 303, 2, 1}},
                 review::NoModel::NearRepair},
        RoomCase{"RepairOfTheOtherChannel",
                 {300, 305, 1, kManual, Fill::Model},
                 {{301, 304, 2, 1}},
                 std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The model is of integer samples: a floating-point file's span gets the float line, with room
// or not.
TEST(ModelFill, FloatingPointSamplesGetTheLine)
{
    engine_test::TempDir dir;
    std::vector<std::int32_t> bits;
    for (const std::int32_t s : ArProcess(600, 1, 3000.0)) {
        bits.push_back(std::bit_cast<std::int32_t>(static_cast<float>(s / 32768.0)));
    }
    const std::string path = dir.Path("float.wav");
    testing_support::WavBuilder()
        .Riff()
        .Format(3, 1, 8000, 4, 32, 2)
        .SampleData(bits, 4)
        .WriteTo(path);
    auto audio = review::WavAudio::Open(path);
    ASSERT_TRUE(audio);
    const Repair span{300, 305, 1, kManual, Fill::Model};
    const review::SpanSet repaired({span});
    ASSERT_FALSE(review::WhyNoModel(span, repaired, 600, 8000));
    EXPECT_EQ(review::FilledSamples(*audio, span, repaired),
              review::FloatLineSamples(bits[298], bits[304], span.Length()));
}

// The same file and spans give the same bytes, read and written again, and a save through the
// tool's redrawing writes the very values the views are given.
TEST(ModelFill, GivesTheSameBytesEveryTime)
{
    engine_test::TempDir dir;
    const Fixture fixture = Write(dir.Path("source.wav"), ArProcess(8000, 2, 6000.0), 2, 16, 44100);
    const std::vector<Repair> spans{{2001, 2030, 1, kManual, Fill::Model},
                                    {2001, 2030, 2, kManual, Fill::Model},
                                    {5001, 5003, 2, kManual, Fill::Model}};
    const review::SpanSet set(spans);
    const auto once = review::RedrawnSamples(fixture.path, spans, set);
    const auto again = review::RedrawnSamples(fixture.path, spans, set);
    ASSERT_TRUE(once && again);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        EXPECT_EQ((*once)[i].bytes, (*again)[i].bytes);
    }
    ASSERT_EQ(review::RedrawSpans(fixture.path, dir.Path("a.wav"), spans),
              review::RedrawResult::Written);
    ASSERT_EQ(review::RedrawSpans(fixture.path, dir.Path("b.wav"), spans),
              review::RedrawResult::Written);
    const auto a = testing_support::ReadFile(dir.Path("a.wav"));
    EXPECT_EQ(a, testing_support::ReadFile(dir.Path("b.wav")));
    const auto written = testing_support::SamplesOf(a, 44, 2);
    auto audio = review::WavAudio::Open(fixture.path);
    for (const Repair& r : spans) {
        const auto filled = review::FilledSamples(*audio, r, set);
        for (std::uint32_t f = r.first; f <= r.last; ++f) {
            EXPECT_EQ(written[(f - 1) * 2 + static_cast<std::uint32_t>(r.channel - 1)],
                      (*filled)[f - r.first]);
        }
    }
}

} // namespace
