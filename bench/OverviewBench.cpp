// SPDX-License-Identifier: GPL-3.0-or-later
// The overview of a 60-minute recording: frames streamed per second, and how many times faster
// than real time that is (counter x_realtime). The recording is made up as it is read, from a
// repeating 64 KiB stretch of music-like samples behind a WAV header, so the measure is the
// overview's own work and memory stays constant, as it does for a real file.

#include "platform/FileServices.h"
#include "review/Overview.h"
#include "tests/support/WavBuilder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint64_t kFrames = std::uint64_t{60} * 60 * kRate;
constexpr std::size_t kPatternFrames = 16384;

class MadeUpBackend : public platform::StreamBackend
{
public:
    MadeUpBackend()
    {
        const auto frames = testing_support::MusicWithClicks(kPatternFrames, {100, 9000}, {5000});
        const auto header = testing_support::CanonicalWav({}, kRate);
        header_.assign(header.begin(), header.begin() + 44);
        wave::WriteU32(header_.data() + 40, static_cast<std::uint32_t>(kFrames * 4));
        wave::WriteU32(header_.data() + 4, static_cast<std::uint32_t>(kFrames * 4 + 36));
        const auto bytes = testing_support::CanonicalWav(frames, kRate);
        pattern_.assign(bytes.begin() + 44, bytes.end());
    }

    std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override
    {
        auto* out = static_cast<std::uint8_t*>(buffer);
        const std::uint64_t end = std::min<std::uint64_t>(offset + size, Size());
        std::uint64_t at = offset;
        while (at < end) {
            if (at < header_.size()) {
                *out++ = header_[at++];
                continue;
            }
            const std::uint64_t in = (at - header_.size()) % pattern_.size();
            const auto n =
                static_cast<std::size_t>(std::min<std::uint64_t>(pattern_.size() - in, end - at));
            std::memcpy(out, pattern_.data() + in, n);
            out += n;
            at += n;
        }
        return static_cast<std::int64_t>(at - std::min(offset, at));
    }

    bool WriteAt(std::uint64_t, const void*, std::size_t) override { return false; }

    static std::uint64_t Size() { return 44 + kFrames * 4; }

private:
    std::vector<std::uint8_t> header_;
    std::vector<std::uint8_t> pattern_;
};

class MadeUpFiles : public platform::FileServices
{
public:
    std::unique_ptr<platform::ByteStream> OpenRead(const std::string&) override
    {
        return std::make_unique<platform::ByteStream>(std::make_unique<MadeUpBackend>());
    }

    std::optional<std::uint64_t> FileSize(const std::string&) override
    {
        return MadeUpBackend::Size();
    }
};

void BM_OverviewOf60Minutes(benchmark::State& state)
{
    MadeUpFiles files;
    platform::ScopedFileServices scope(files);
    for (auto _ : state) {
        auto overview = review::ComputeOverview("60min.wav", review::kOverviewColumns);
        if (!overview) {
            state.SkipWithError("the overview could not be computed");
            return;
        }
        benchmark::DoNotOptimize(overview->data());
    }
    const double audioSeconds = static_cast<double>(kFrames) / kRate;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFrames));
    state.counters["x_realtime"] = benchmark::Counter(
        audioSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_OverviewOf60Minutes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
