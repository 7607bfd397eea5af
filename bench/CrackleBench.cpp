// SPDX-License-Identifier: GPL-3.0-or-later
// Real-time factor of the crackle restorer on 44.1 kHz stereo, the interleaved frames held in
// memory: on one core (both channels' restorers in turn on the calling thread), and with each
// channel on a thread of its own.

#include "engine/restoration/CrackleFrames.h"
#include "tools/DemoRecording.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr double kSeconds = 20.0;

// The demo recording's interleaved frames, with crackle added when `crackle` is set: impulses of
// one to three samples at -48 to -28 dBFS, about 300 a second in each channel.
std::vector<std::int32_t> Recording(bool crackle)
{
    const std::uint64_t frames = demo::FramesFor(kSeconds);
    std::vector<std::int32_t> samples;
    for (std::uint64_t n = 0; n < frames; ++n) {
        const auto [left, right] = demo::FrameAt(n);
        samples.push_back(left);
        samples.push_back(right);
    }
    if (crackle) {
        std::uint32_t state = 12345;
        const auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) / 16777216.0;
        };
        for (std::size_t channel = 0; channel < 2; ++channel) {
            for (std::size_t t = 1000; t + 1000 < frames;
                 t += static_cast<std::size_t>(147.0 * (0.5 + next()))) {
                const int length = 1 + static_cast<int>(3.0 * next()) % 3;
                const double level = 32768.0 * std::pow(10.0, (-48.0 + 20.0 * next()) / 20.0);
                for (std::size_t i = 0; i < static_cast<std::size_t>(length); ++i) {
                    std::int32_t& sample = samples[2 * (t + i) + channel];
                    sample = std::clamp<std::int32_t>(
                        sample + static_cast<std::int32_t>(level), -32768, 32767);
                }
            }
        }
    }
    return samples;
}

void Crackle(benchmark::State& state, bool crackle, bool parallel)
{
    const std::vector<std::int32_t> in = Recording(crackle);
    std::vector<std::int32_t> out(2 * 4096);
    std::int64_t changed = 0;
    for (auto _ : state) {
        changed = 0;
        engine::restoration::CrackleFrames restorer(2, {}, parallel);
        for (std::size_t i = 0; i < in.size(); i += out.size()) {
            restorer.Push(std::span(in).subspan(i, std::min(out.size(), in.size() - i)));
            while (restorer.Pull(out) > 0) {
            }
        }
        restorer.Finish();
        while (restorer.Pull(out) > 0) {
        }
        for (const auto& repair : restorer.TakeRepairs()) {
            changed += repair.last - repair.first + 1;
        }
        benchmark::DoNotOptimize(changed);
    }
    const double seconds = kSeconds * static_cast<double>(state.iterations());
    state.counters["x realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
    state.counters["changed"] = static_cast<double>(changed);
}

BENCHMARK_CAPTURE(Crackle, clean, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Crackle, crackled, true, false)->Unit(benchmark::kMillisecond);
// The two channels on two threads: wall time.
BENCHMARK_CAPTURE(Crackle, crackled_two_threads, true, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
