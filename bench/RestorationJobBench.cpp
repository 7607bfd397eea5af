// SPDX-License-Identifier: GPL-3.0-or-later
// Real-time factors of the model-based passes as a job runs them, file to file: the thump pass
// and the crackle pass each on their own (with the job as their host), and whole jobs of
// "Suggested: clicks" without and with both passes before it, with the model fill after it, and
// with the model-based stages "Suggested: worn record" holds (a worn record's chain), on 30
// seconds of 44.1 kHz stereo music with ticks, crackle and thumps. The passes put the second
// channel on a second core where there is one; run under `taskset -c 0` for one core. The
// files lie in the system's temporary directory (a tmpfs keeps the disk out of the figures).

#include "engine/CracklePass.h"
#include "engine/FilterThread.h"
#include "engine/SuggestedPresets.h"
#include "engine/ThumpPass.h"
#include "tests/support/WavBuilder.h"
#include "tools/DemoRecording.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kSeconds = 30.0;

class NoStatus : public engine::StatusRoutine
{
public:
    void ShowJobStatus(const engine::JobProgress&) override {}
};

// The demo recording (music with a tick every half second) with damage of a worn record in
// both channels: crackle of one or two samples at about -40 dBFS, 250 a second, and a thump
// (a step and a decaying swing of 4 ms) every two seconds.
std::vector<std::int32_t> WornRecording()
{
    const std::uint64_t frames = demo::FramesFor(kSeconds);
    std::vector<double> x;
    for (std::uint64_t n = 0; n < frames; ++n) {
        const auto [left, right] = demo::FrameAt(n);
        x.push_back(left);
        x.push_back(right);
    }
    std::uint64_t seed = 99;
    const auto unit = [&seed] {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        return static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    for (std::size_t t = 500; t + 500 < frames; t += 100 + static_cast<std::size_t>(150 * unit())) {
        const std::size_t c = unit() < 0.5 ? 0 : 1;
        const double level = (unit() < 0.5 ? -1 : 1) * 330.0 * (0.5 + unit());
        x[2 * t + c] += level;
        if (unit() < 0.5) {
            x[2 * (t + 1) + c] += 0.6 * level;
        }
    }
    const double pi = 3.14159265358979323846;
    for (std::size_t onset = demo::kSampleRate; onset + 400 < frames;
         onset += 2 * demo::kSampleRate) {
        for (std::size_t i = 0; i < 176; ++i) {
            const double u = static_cast<double>(i) / 176.0;
            x[2 * (onset + i)] += 9000.0 * (1 - u) * (1 - u) * std::cos(2 * pi * u / 1.2);
        }
    }
    std::vector<std::int32_t> samples(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        samples[i] = static_cast<std::int32_t>(std::clamp(std::round(x[i]), -32768.0, 32767.0));
    }
    return samples;
}

// A fresh folder holding the source, removed at the end.
class BenchFolder
{
public:
    BenchFolder()
    {
        std::string name =
            (std::filesystem::temp_directory_path() / "tamrel-bench-XXXXXX").string();
        path_ = ::mkdtemp(name.data()) != nullptr ? name : std::string();
        testing_support::WavBuilder()
            .Riff()
            .StereoPcm16(demo::kSampleRate)
            .SampleData(WornRecording(), 2)
            .WriteTo(Path("source.wav"));
    }

    ~BenchFolder() { std::filesystem::remove_all(path_); }

    std::string Path(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

const BenchFolder& Folder()
{
    static const BenchFolder folder;
    return folder;
}

// Seconds of audio per second of wall time.
void SetRealTimeFactor(benchmark::State& state)
{
    const double seconds = kSeconds * static_cast<double>(state.iterations());
    state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

// One pass from the source to a file of its own, the job only its host.
void OnePass(benchmark::State& state, std::function<std::unique_ptr<engine::Pass>()> make)
{
    const BenchFolder& folder = Folder();
    NoStatus status;
    engine::JobRequest request;
    request.PassCount = 1;
    auto job = engine::TFilterThread::Prepare(std::move(request), status);
    for (auto _ : state) {
        const auto pass = make();
        if (pass->Run({folder.Path("source.wav"), folder.Path("pass.wav"), 5, nullptr, *job}) !=
            engine::PassResult::Done) {
            state.SkipWithError("the pass failed");
            break;
        }
    }
    SetRealTimeFactor(state);
    state.counters["pops"] = job->LeftPops + job->RightPops;
}

// A whole job of "Suggested: clicks", with the thump and crackle passes first and the model fill
// after it when asked for.
void WholeJob(benchmark::State& state, engine::RestorationPasses restoration)
{
    const BenchFolder& folder = Folder();
    const engine::SuggestedPreset& clicks = *engine::FindSuggestedPreset("Suggested: clicks");
    for (auto _ : state) {
        NoStatus status;
        engine::JobRequest request;
        request.SourcePath = folder.Path("source.wav");
        request.TargetPath = folder.Path("target.wav");
        request.TempDirectory = folder.Path("");
        request.PassCount = clicks.PassCount;
        request.Passes = engine::ScaledPasses(clicks, demo::kSampleRate);
        request.Restoration = restoration;
        auto job = engine::TFilterThread::Prepare(std::move(request), status);
        job->RunHere();
        if (job->Status != engine::JobStatus::Complete) {
            state.SkipWithError("the job failed");
            break;
        }
    }
    SetRealTimeFactor(state);
}

const bool registered = [] {
    benchmark::RegisterBenchmark(
        "ThumpPass", OnePass, [] { return std::make_unique<engine::ThumpPass>(5); })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        "CracklePass", OnePass, [] { return std::make_unique<engine::CracklePass>(5); })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Job/SuggestedClicks", WholeJob, engine::RestorationPasses{})
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        "Job/SuggestedClicksWithThumpsAndCrackle", WholeJob, engine::RestorationPasses{5, 5})
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        "Job/SuggestedClicksWithModelFill", WholeJob, engine::RestorationPasses{0, 0, true})
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Job/SuggestedClicksWithWornRecordStages",
                                 WholeJob,
                                 engine::FindSuggestedPreset("Suggested: worn record")->Restoration)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
