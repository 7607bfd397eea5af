// SPDX-License-Identifier: GPL-3.0-or-later
// The thump restorer in memory: 30 seconds of 44.1 kHz stereo music with record ticks and a thump
// every 1.3 seconds (each channel in turn), pushed and pulled in blocks as a pass would, on one
// core or with a thread per channel; and the long music model's fit, by FFT against the direct
// sums, at the order the restorer uses.

#include "engine/restoration/ArModel.h"
#include "engine/restoration/ThumpChannels.h"
#include "engine/restoration/ThumpLongModel.h"
#include "engine/restoration/ThumpSettings.h"
#include "tools/DemoRecording.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

using engine::restoration::ThumpChannels;

constexpr std::uint64_t kFrames = 30 * demo::kSampleRate;
constexpr std::uint64_t kThumpSpacing = demo::kSampleRate * 13 / 10;
constexpr std::size_t kBlock = 4096;

// The demo recording with thumps of 50 to 300 frames and peaks of 2000 to 10000 added, and
// `impulses` short impulses a second in each channel (1 to 3 frames, peaks up to 3000), which
// raise the candidates to what loud, busy music gives.
std::vector<std::int32_t> MusicWithThumps(int impulses = 0)
{
    std::vector<std::int32_t> frames(2 * kFrames);
    for (std::uint64_t n = 0; n < kFrames; ++n) {
        const auto [left, right] = demo::FrameAt(n);
        frames[2 * n] = left;
        frames[2 * n + 1] = right;
    }
    int index = 0;
    for (std::uint64_t onset = kThumpSpacing; onset + 300 < kFrames; onset += kThumpSpacing) {
        const int length = 50 + (index * 37) % 251;
        const double peak = (index % 2 == 0 ? 1.0 : -1.0) * (2000 + (index * 1733) % 8001);
        const std::uint64_t channel = index % 2;
        for (int t = 0; t < length; ++t) {
            const double u = static_cast<double>(t) / length;
            const double swing =
                peak * (1 - u) * (1 - u) * std::cos(2 * std::numbers::pi * u / 1.2);
            std::int32_t& sample = frames[2 * (onset + t) + channel];
            sample = static_cast<std::int32_t>(
                std::clamp(std::nearbyint(sample + swing), -32768.0, 32767.0));
        }
        ++index;
    }
    std::uint32_t state = 1;
    const std::uint64_t spacing = impulses > 0 ? demo::kSampleRate / impulses : kFrames;
    for (std::uint64_t at = spacing; at + 3 < kFrames; at += spacing) {
        for (std::uint64_t channel = 0; channel < 2; ++channel) {
            state = state * 1664525U + 1013904223U;
            const std::uint64_t start = at + (state >> 20) % (spacing / 2);
            const int width = 1 + static_cast<int>((state >> 8) % 3);
            const double peak =
                ((state >> 4) % 2 == 0 ? 1.0 : -1.0) * (1000 + (state >> 12) % 2001);
            for (int t = 0; t < width; ++t) {
                std::int32_t& sample = frames[2 * (start + t) + channel];
                sample = static_cast<std::int32_t>(std::clamp(sample + peak, -32768.0, 32767.0));
            }
        }
    }
    return frames;
}

void ThumpRestorer(benchmark::State& state)
{
    const std::vector<std::int32_t> in = MusicWithThumps(static_cast<int>(state.range(1)));
    std::vector<std::int32_t> out(2 * kBlock);
    std::uint32_t fitted = 0;
    std::uint32_t thumps = 0;
    std::size_t repairs = 0;
    for (auto _ : state) {
        ThumpChannels channels(
            2, demo::kSampleRate, 32768, static_cast<int>(state.range(0)), state.range(2) != 0);
        for (std::size_t at = 0; at < in.size(); at += 2 * kBlock) {
            const std::size_t n = std::min(2 * kBlock, in.size() - at);
            channels.Push(std::span(in).subspan(at, n));
            while (channels.Pull(out) > 0) {
            }
        }
        channels.Finish();
        while (channels.Pull(out) > 0) {
        }
        repairs = channels.TakeRepairs().size();
        thumps = channels.Thumps(0) + channels.Thumps(1);
        fitted = channels.Fitted(0) + channels.Fitted(1);
        benchmark::DoNotOptimize(out.data());
    }
    const double seconds =
        static_cast<double>(kFrames) / demo::kSampleRate * static_cast<double>(state.iterations());
    // Seconds of stereo audio per second: the real-time factor (on one core without threads).
    state.counters["x realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
    state.counters["thumps"] = thumps;
    state.counters["repairs"] = static_cast<double>(repairs);
    state.counters["fitted/s"] = fitted / (static_cast<double>(kFrames) / demo::kSampleRate);
}

// Two stretches of the left channel as one candidate's model sees them.
struct Stretches
{
    std::vector<double> before;
    std::vector<double> after;
};

Stretches StretchesOf(int length)
{
    const std::vector<std::int32_t> in = MusicWithThumps();
    Stretches s{std::vector<double>(length), std::vector<double>(length)};
    for (int i = 0; i < length; ++i) {
        s.before[i] = in[2 * (10000 + i)];
        s.after[i] = in[2 * (20000 + i)];
    }
    return s;
}

// The model on both sides of one candidate: FFT autocorrelation and prediction errors...
void LongModelByFft(benchmark::State& state)
{
    const engine::restoration::ThumpSettings s =
        engine::restoration::ThumpSettingsFor(demo::kSampleRate, 5);
    const auto [before, after] = StretchesOf(s.fitLength);
    engine::restoration::ThumpLongModel model(s.order, s.fitLength);
    for (auto _ : state) {
        model.Fit(before.data(), after.data());
        benchmark::DoNotOptimize(model.Variance());
    }
}

// ...against the same model from the direct sums (the windowing and Levinson–Durbin alike).
void LongModelByDirectSums(benchmark::State& state)
{
    const engine::restoration::ThumpSettings s =
        engine::restoration::ThumpSettingsFor(demo::kSampleRate, 5);
    const auto [before, after] = StretchesOf(s.fitLength);
    std::vector<double> window(s.fitLength);
    for (int i = 0; i < s.fitLength; ++i) {
        window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (i + 1) / (s.fitLength + 1));
    }
    std::vector<double> weighted(s.fitLength);
    std::vector<double> error(s.fitLength - s.order);
    for (auto _ : state) {
        std::vector<double> r(s.order + 1, 0.0);
        for (const std::vector<double>* stretch : {&before, &after}) {
            for (int i = 0; i < s.fitLength; ++i) {
                weighted[i] = (*stretch)[i] * window[i];
            }
            const std::vector<double> lags =
                engine::restoration::Autocorrelation(weighted, s.order);
            for (int k = 0; k <= s.order; ++k) {
                r[k] += lags[k];
            }
        }
        r[0] = r[0] * (1.0 + 1e-6) + 1e-9;
        const std::vector<double> a = engine::restoration::SolveLevinson(r, s.order);
        double energy = 0.0;
        for (const std::vector<double>* stretch : {&before, &after}) {
            engine::restoration::PredictionError(*stretch, a, error);
            for (const double e : error) {
                energy += e * e;
            }
        }
        benchmark::DoNotOptimize(energy);
    }
}

BENCHMARK(ThumpRestorer)
    ->ArgNames({"strength", "impulses/s", "threads"})
    ->Args({engine::restoration::kThumpStrengthDefault, 0, 0})
    ->Args({engine::restoration::kThumpStrengthDefault, 20, 0})
    ->Args({engine::restoration::kThumpStrengthMax, 20, 0})
    ->Args({engine::restoration::kThumpStrengthDefault, 20, 1})
    ->UseRealTime() // the channels' threads are not the calling thread's time
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LongModelByFft)->Unit(benchmark::kMicrosecond);
BENCHMARK(LongModelByDirectSums)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
