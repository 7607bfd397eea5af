// SPDX-License-Identifier: GPL-3.0-or-later
// Frames per second of one filter pass over a recording held in memory, so that only the pass
// itself (ring, sums, tests, repairs and the buffered streams) is measured, not the disk.

#include "engine/FilterThread.h"
#include "engine/kernels/KernelChoice.h"
#include "platform/ByteStream.h"
#include "platform/FileServices.h"
#include "tests/support/WavBuilder.h"
#include "tools/DemoRecording.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::shared_ptr<std::vector<std::byte>>;

// Files held in memory under their names. Written files keep their storage and their size between
// passes, so a pass after the first neither allocates nor zero-fills its output: each pass of a
// benchmark writes the same bytes, and only the pass itself is measured.
class MemoryFiles : public platform::FileServices
{
public:
    void Put(const std::string& path, const std::vector<std::uint8_t>& content)
    {
        auto bytes = std::make_shared<std::vector<std::byte>>(content.size());
        std::memcpy(bytes->data(), content.data(), content.size());
        files_[path] = bytes;
    }

    std::unique_ptr<platform::ByteStream> OpenRead(const std::string& path) override
    {
        const auto it = files_.find(path);
        return it == files_.end() ? nullptr : platform::OpenMemoryStream(it->second);
    }

    std::unique_ptr<platform::ByteStream> OpenWrite(const std::string& path) override
    {
        Bytes& bytes = files_[path];
        if (!bytes) {
            bytes = std::make_shared<std::vector<std::byte>>();
        }
        return platform::OpenMemoryStream(bytes);
    }

private:
    std::map<std::string, Bytes> files_;
};

class NoStatus : public engine::StatusRoutine
{
public:
    void ShowJobStatus(const engine::JobProgress&) override {}
};

// 30 seconds of the demo recording: music with a tick every half second.
constexpr std::uint64_t kFrames = 30 * demo::kSampleRate;

// The recording in one of the layouts processed: 24-bit samples are the 16-bit ones × 256, float
// ones those ÷ 2^23, a mono file holds the left channel.
struct Layout
{
    const char* name;
    unsigned channels;
    unsigned bytesPerSample;
    bool floating = false; // the 24-bit values ÷ 2^23, so that the same pops are found
};

constexpr Layout kStereo16{"16-bit stereo", 2, 2};

std::vector<std::uint8_t> MakeRecording(const Layout& layout)
{
    std::vector<std::int32_t> samples;
    for (std::uint64_t n = 0; n < kFrames; ++n) {
        const auto [left, right] = demo::FrameAt(n);
        const std::int32_t scale = layout.bytesPerSample == 2 ? 1 : 256;
        const auto sample = [&](std::int32_t value) {
            return layout.floating
                       ? std::bit_cast<std::int32_t>(static_cast<float>(value * scale) / 8388608.0f)
                       : value * scale;
        };
        samples.push_back(sample(left));
        if (layout.channels == 2) {
            samples.push_back(sample(right));
        }
    }
    const auto frameBytes = static_cast<std::uint16_t>(layout.channels * layout.bytesPerSample);
    return testing_support::WavBuilder()
        .Riff()
        .Format(layout.floating ? 3 : 1,
                static_cast<std::uint16_t>(layout.channels),
                demo::kSampleRate,
                frameBytes,
                static_cast<std::uint16_t>(8 * layout.bytesPerSample),
                layout.floating ? 2 : 0)
        .SampleData(samples, layout.bytesPerSample)
        .Bytes();
}

void FilterPass(benchmark::State& state, const engine::Stereo16Kernel* kernel, Layout layout)
{
    const engine::ScopedPassKernel chosen(*kernel);
    const engine::PassParameters parameters{static_cast<std::int32_t>(state.range(0)),
                                            static_cast<std::int32_t>(state.range(1)),
                                            static_cast<std::int32_t>(state.range(2))};
    MemoryFiles files;
    files.Put("in.wav", MakeRecording(layout));
    platform::ScopedFileServices installed(files);
    NoStatus status;
    engine::JobRequest request;
    request.SourcePath = "in.wav";
    request.TargetPath = "out.wav";
    request.PassCount = 1;
    request.Passes[0] = parameters;
    auto job = engine::TFilterThread::Prepare(std::move(request), status);
    job->Status = engine::JobStatus::Pass1;

    std::uint32_t pops = 0;
    for (auto _ : state) {
        if (job->FilterPass("in.wav", "out.wav", parameters) != engine::PassResult::Done) {
            state.SkipWithError("the pass failed");
            break;
        }
        pops = job->LeftPops + job->RightPops;
    }
    const auto frames = static_cast<double>(kFrames) * static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["ns/frame"] =
        benchmark::Counter(frames,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::OneK::kIs1000);
    state.counters["pops"] = pops;
}

// 16-bit stereo with each kernel, and each other layout (one filter for all processors), on the
// 44.1 kHz defaults of pass 1, the narrowest widths, the scroll bars' tops and the widest widths a
// pass takes.
const bool registered = [] {
    const auto add = [](const std::string& name, const engine::Stereo16Kernel* kernel, Layout l) {
        benchmark::RegisterBenchmark(("FilterPass/" + name).c_str(), FilterPass, kernel, l)
            ->ArgNames({"H", "W", "S"})
            ->Args({300, 50, 80})
            ->Args({5, 2, 80})
            ->Args({1000, 200, 80})
            ->Args({32767, 32767, 80})
            ->UseRealTime() // the output is written by a thread of the pass's own
            ->Unit(benchmark::kMillisecond);
    };
    for (const engine::Stereo16Kernel* kernel : engine::RunnableKernels()) {
        add(kernel->name, kernel, kStereo16);
    }
    for (const Layout& layout : {Layout{"24-bit-stereo", 2, 3},
                                 Layout{"16-bit-mono", 1, 2},
                                 Layout{"24-bit-mono", 1, 3},
                                 Layout{"float-stereo", 2, 4, true},
                                 Layout{"float-mono", 1, 4, true}}) {
        add(layout.name, &engine::PassKernel(), layout);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
