// SPDX-License-Identifier: GPL-3.0-or-later
// The model-based passes as the job runs them: whole WAV files in and out, the repairs told
// against the samples that really changed, progress, abort and failing files.
#include "EngineFixtures.h"
#include "engine/CracklePass.h"
#include "engine/FilterPass.h"
#include "engine/Messages.h"
#include "engine/ThumpPass.h"
#include "platform/FileServices.h"
#include "restoration/ArProcess.h"
#include "wave/Wave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <tuple>

namespace engine_test {
namespace {

using engine::PassResult;
using testing_support::ReadFile;
using testing_support::SamplesOf;
using testing_support::WavBuilder;

// Makes synthetic recordings, sends them as WAV files through single passes or whole jobs, and
// compares what comes out with what went in. Recording and WavOf build the input;
// RestorationPassTest::Run puts it through one pass and gathers an Outcome, and ChangedRuns works
// out from the samples alone which repairs should have been told. ChainedJob and ModelFilledJob go
// through Prepare and RunHere instead, which brings in the order of the stages and the saving.
// Repairs count frames and channels from 1 while sample vectors are interleaved from 0, so indexes
// are shifted by one between them.
struct Format
{
    const char* name;
    unsigned channels;
    unsigned bytesPerSample;
    std::uint32_t rate;
};

// One kind of model-based pass: how to make it and the stage it runs as.
struct PassKind
{
    const char* name;
    engine::JobStatus stage;
    // A factory instead of a pass: test parameters are copied, which a unique_ptr does not allow,
    // and each run gets a pass with no state left from another.
    std::function<std::unique_ptr<engine::Pass>()> make;
};

PassKind Crackle()
{
    return {"Crackle", engine::JobStatus::Crackle, [] {
                return std::make_unique<engine::CracklePass>(5);
            }};
}

PassKind Thumps()
{
    return {
        "Thumps", engine::JobStatus::Thumps, [] { return std::make_unique<engine::ThumpPass>(5); }};
}

// Music-like material per channel (a strongly coloured AR process), with crackle (impulses of
// one to three samples at -40 to -30 dBFS, about 300 a second) unless clean.
std::vector<std::int32_t> Recording(const Format& f, std::size_t frames, bool clean)
{
    // One step past the largest positive sample: 32768 for 2 bytes, 8388608 for 3. Levels below
    // are fractions of it, so they are equally loud at both widths.
    const double fullScale = std::ldexp(1.0, static_cast<int>(8 * f.bytesPerSample - 1));
    const std::vector<double> model{1.0, -2.2, 2.3, -1.5, 0.7, -0.2};
    std::vector<std::int32_t> samples(frames * f.channels);
    // The fixed seed gives the same recording at each call with the same arguments. The generator
    // runs on from channel to channel, so the clicks fall at different frames in each.
    std::mt19937 random(17);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (unsigned c = 0; c < f.channels; ++c) {
        std::vector<double> x =
            restoration_test::ArProcess(model, frames, fullScale / 1000.0, 3 + c);
        // Steps are 0.5 to 1.5 times rate / 300, at 44100 Hz about 73 to 220 frames. The margin of
        // 400 frames at the end also keeps x[t + i] inside the vector, and adding it to t instead
        // of taking it from frames avoids an unsigned wrap on short recordings.
        for (std::size_t t = 400; !clean && t + 400 < frames;
             t += static_cast<std::size_t>(f.rate / 300.0 * (0.5 + unit(random)))) {
            // For 16 bits this gives levels from about 328 (-40 dB) to about 1036 (-30 dB).
            const double level = fullScale * std::pow(10.0, (-40.0 + 10.0 * unit(random)) / 20.0);
            // The bound is drawn anew at each check. It is at least 1, so the first sample is
            // always hit; a second follows in two of three cases, and a third then in one of
            // three.
            for (int i = 0; i < 1 + static_cast<int>(3 * unit(random)); ++i) {
                // The sign is drawn for each sample, so one click may swing both ways.
                x[t + i] += (unit(random) < 0.5 ? -level : level);
            }
        }
        for (std::size_t t = 0; t < frames; ++t) {
            // The positive end is one less than full scale: 32768 would not fit 16 bits, while
            // -32768 does.
            samples[t * f.channels + c] = static_cast<std::int32_t>(
                std::clamp(std::round(x[t]), -fullScale, fullScale - 1.0));
        }
    }
    return samples;
}

std::vector<std::uint8_t> WavOf(const Format& f, const std::vector<std::int32_t>& samples)
{
    // Format tag 1 is integer PCM. The block size is one frame over all channels, so 24-bit stereo
    // has 2 × 3 = 6 bytes. The tests count on the samples starting at byte 44 of this file.
    return WavBuilder()
        .Riff()
        .Format(1,
                static_cast<std::uint16_t>(f.channels),
                f.rate,
                static_cast<std::uint16_t>(f.channels * f.bytesPerSample),
                static_cast<std::uint16_t>(8 * f.bytesPerSample))
        .SampleData(samples, f.bytesPerSample)
        .Bytes();
}

// The runs of samples where a and b differ, as a pass would tell them (frames from 1), in the
// order of their first frame and then channel.
std::vector<Repair> ChangedRuns(const std::vector<std::int32_t>& a,
                                const std::vector<std::int32_t>& b,
                                unsigned channels,
                                int pass)
{
    std::vector<Repair> runs;
    for (unsigned c = 0; c < channels; ++c) {
        const std::size_t frames = a.size() / channels;
        for (std::size_t t = 0; t < frames; ++t) {
            if (a[t * channels + c] == b[t * channels + c]) {
                continue;
            }
            const auto frame = static_cast<std::uint32_t>(t + 1);
            // The channel has to match too, because the list runs on from one channel to the next:
            // a run ending at frame 9 on the left would otherwise swallow a change at frame 10 on
            // the right.
            if (!runs.empty() && runs.back().channel == static_cast<int>(c + 1) &&
                runs.back().last + 1 == frame) {
                runs.back().last = frame;
            } else {
                runs.push_back({pass, static_cast<int>(c + 1), frame, frame});
            }
        }
    }
    // Runs were gathered channel by channel. No two share both first frame and channel, so this
    // order is unique and lists sorted by the same key can be compared directly.
    std::sort(runs.begin(), runs.end(), [](const Repair& x, const Repair& y) {
        return std::tie(x.first, x.channel) < std::tie(y.first, y.channel);
    });
    return runs;
}

struct Outcome
{
    PassResult result;
    std::vector<std::uint8_t> output;
    std::vector<Posting> postings;
    // Sorted by first frame and then channel, no longer in the order told.
    std::vector<Repair> repairs;
};

class RestorationPassTest : public testing::Test
{
protected:
    Outcome Run(const PassKind& kind, const std::vector<std::uint8_t>& file, bool abort = false)
    {
        const std::string in = dir.Path("in.wav");
        const std::string out = dir.Path("out.wav");
        testing_support::WriteFile(in, file);
        RecordingStatus status;
        RecordingRepairs repairs;
        auto job = PrepareJob(1, {{150, 15, 75}}, in, out, status, &repairs);
        // The job is only the pass's host here and is not run itself, so its stage is set by hand.
        // The postings are later expected to carry it.
        job->Status = kind.stage;
        // Asked for before the pass starts, so that the request already stands at its first check.
        if (abort) {
            job->Terminate();
        }
        // Repairs are tagged with the stage's number, and ChangedRuns is given the same number for
        // the comparison.
        const int number = static_cast<int>(kind.stage);
        const PassResult result = kind.make()->Run({in, out, number, &repairs, *job});
        Outcome outcome{result, ReadFile(out), status.postings, repairs.repairs};
        std::sort(
            outcome.repairs.begin(), outcome.repairs.end(), [](const Repair& x, const Repair& y) {
                return std::tie(x.first, x.channel) < std::tie(y.first, y.channel);
            });
        return outcome;
    }

    TempDir dir;
    ScriptedServices services;
};

class EveryFormat : public RestorationPassTest,
                    public testing::WithParamInterface<std::tuple<PassKind, Format>>
{
};

TEST_P(EveryFormat, RepairsToldAreExactlyTheSamplesChangedAndProgressComesEachSecond)
{
    const auto& [kind, f] = GetParam();
    // The odd 123 frames make the last stretch shorter than a second. At 44100 Hz there are 132423
    // frames, and the postings are due at 1, 44100, 88199, 132298 and, held to one past the end,
    // 132424.
    const std::size_t frames = 3 * f.rate + 123;
    const std::vector<std::int32_t> damaged = Recording(f, frames, false);
    const std::vector<std::uint8_t> file = WavOf(f, damaged);
    const Outcome run = Run(kind, file);
    ASSERT_EQ(run.result, PassResult::Done);
    ASSERT_EQ(run.output.size(), file.size());
    EXPECT_TRUE(std::equal(file.begin(), file.begin() + 44, run.output.begin()))
        << "the header is the input's";
    const std::vector<std::int32_t> restored = SamplesOf(run.output, 44, f.bytesPerSample);
    const std::vector<Repair> changed =
        ChangedRuns(damaged, restored, f.channels, static_cast<int>(kind.stage));
    EXPECT_FALSE(changed.empty()) << "the damage was found";
    // Equality asks for whole runs: one changed stretch told as two touching repairs would fail,
    // and so would a repair that names a sample left at its old value.
    EXPECT_EQ(run.repairs, changed);

    // Postings before frame 1 and then every second less a frame, as the detection pass's, the
    // last with the pass's counts, which are the runs told in each channel.
    ASSERT_EQ(run.postings.size(), 5u);
    for (std::size_t i = 0; i < run.postings.size(); ++i) {
        EXPECT_EQ(run.postings[i].status, kind.stage);
        EXPECT_EQ(run.postings[i].frameCount, frames);
        EXPECT_EQ(run.postings[i].currentFrame,
                  std::min<std::size_t>(1 + i * (f.rate - 1), frames + 1));
    }
    const auto inChannel = [&](int channel) {
        return static_cast<std::uint32_t>(std::count_if(
            changed.begin(), changed.end(), [&](const Repair& r) { return r.channel == channel; }));
    };
    EXPECT_EQ(run.postings.back().left, inChannel(1));
    // No run of a mono file has channel 2, so its right count must be 0.
    EXPECT_EQ(run.postings.back().right, inChannel(2));
}

TEST_P(EveryFormat, CleanRecordingComesOutBitIdentical)
{
    const auto& [kind, f] = GetParam();
    const std::vector<std::uint8_t> file = WavOf(f, Recording(f, 2 * f.rate, true));
    const Outcome run = Run(kind, file);
    ASSERT_EQ(run.result, PassResult::Done);
    EXPECT_EQ(run.output, file);
    EXPECT_TRUE(run.repairs.empty());
}

INSTANTIATE_TEST_SUITE_P(Passes,
                         EveryFormat,
                         testing::Combine(testing::Values(Crackle()),
                                          testing::Values(Format{"Stereo16", 2, 2, 44100},
                                                          Format{"Mono16", 1, 2, 44100},
                                                          Format{"Stereo24", 2, 3, 48000},
                                                          Format{"Mono24At96k", 1, 3, 96000})),
                         [](const auto& info) {
                             // Gives names such as CrackleStereo16. They must be unique and may
                             // hold no spaces or hyphens, which also binds the names in Format and
                             // PassKind.
                             return std::string(std::get<0>(info.param).name) +
                                    std::get<1>(info.param).name;
                         });

class EachPass : public RestorationPassTest, public testing::WithParamInterface<PassKind>
{
protected:
    static std::vector<std::uint8_t> Damaged(std::size_t frames)
    {
        // The name serves only to label tests, so it stays empty here. At 2 channels of 2 bytes a
        // frame has 4 bytes, the factor in the byte counts of the tests below.
        const Format f{"", 2, 2, 44100};
        return WavOf(f, Recording(f, frames, false));
    }
};

TEST_P(EachPass, AbortStopsAtTheFirstCheck)
{
    const Outcome run = Run(GetParam(), Damaged(100000), true);
    EXPECT_EQ(run.result, PassResult::Aborted);
    // An abort is not an error, so the user is shown nothing.
    EXPECT_TRUE(services.shown.empty());
}

TEST_P(EachPass, FailedWriteIsReported)
{
    FaultyFiles files;
    // Room for the header and 1000 of the 100000 frames, so that the failure comes while samples
    // are being written.
    files.writeBudget = 44 + 4 * 1000;
    const Outcome run = Run(GetParam(), Damaged(100000));
    EXPECT_EQ(run.result, PassResult::Failed);
    ASSERT_EQ(services.shown.size(), 1u);
    EXPECT_EQ(services.shown[0].text, "Error writing file \"" + dir.Path("out.wav") + "\".");
    EXPECT_EQ(services.shown[0].icon, platform::MessageIcon::Error);
}

TEST_P(EachPass, FailedReadIsReportedNotTakenForTheEnd)
{
    FaultyFiles files;
    // Reading fails with 30000 of the 50000 frames still to come. Unlike data that simply stops
    // early, this must not end in Done with a shortened output.
    files.readFailsAfter = 44 + 4 * 20000;
    const Outcome run = Run(GetParam(), Damaged(50000));
    EXPECT_EQ(run.result, PassResult::Failed);
    ASSERT_EQ(services.shown.size(), 1u);
    EXPECT_EQ(services.shown[0].text, "Error reading file \"" + dir.Path("in.wav") + "\".");
}

TEST_P(EachPass, ShortDataComesOutWithTheFramesItHolds)
{
    std::vector<std::uint8_t> file = Damaged(30001);
    // Of 120048 bytes 80047 remain: the header, 20000 whole frames and 3 bytes of the next one,
    // which is dropped.
    file.resize(file.size() - 4 * 10000 - 1); // cut inside a frame, the header promising more
    const Outcome run = Run(GetParam(), file);
    ASSERT_EQ(run.result, PassResult::Done);
    const std::vector<std::int32_t> restored = SamplesOf(run.output, 44, 2);
    EXPECT_EQ(restored.size(), 2u * 20000);
    // The data size in the output's header must follow the frames written, 80000 bytes, and not
    // the 120004 the input's header promised.
    EXPECT_EQ(wave::ReadU32(run.output.data() + 40), 4u * 20000);
}

INSTANTIATE_TEST_SUITE_P(Passes,
                         EachPass,
                         testing::Values(Crackle(), Thumps()),
                         [](const auto& info) { return std::string(info.param.name); });

class ChainedJob : public JobRuns
{
protected:
    engine::JobRequest Request(int passCount, std::int32_t crackle)
    {
        engine::JobRequest request = MakeRequest(
            passCount, {{150, 15, 75}, {20, 6, 65}}, dir.Path("in.wav"), dir.Path("out.wav"));
        // Strength 0 leaves the crackle pass out of the job. The other restoration settings stay
        // as MakeRequest gives them, and tests change them afterwards.
        request.Restoration.CrackleStrength = crackle;
        return request;
    }
};

// The model-based passes run before the detection passes, crackle first, each as its own stage,
// their repairs tagged with it; the result is what the passes give one after another.
TEST_F(ChainedJob, RunsCrackleThenThumpsThenTheDetectionPasses)
{
    const Format f{"", 2, 2, 44100};
    testing_support::WriteFile(dir.Path("in.wav"), WavOf(f, Recording(f, 60000, false)));
    RecordingStatus status;
    RecordingRepairs repairs;
    engine::JobRequest request = Request(2, 5);
    request.Restoration.ThumpStrength = 5;
    auto job = engine::TFilterThread::Prepare(std::move(request), status, &repairs);
    job->RunHere();
    ASSERT_EQ(status.postings.back().status, engine::JobStatus::Complete);
    EXPECT_EQ(job->Progress().PassCount, 4) << "the bar runs across all four passes";

    // A stage posts many times, so only changes of status are kept. A stage that came back later
    // would be listed again and fail the comparison.
    std::vector<engine::JobStatus> seen;
    for (const Posting& p : status.postings) {
        if (seen.empty() || seen.back() != p.status) {
            seen.push_back(p.status);
        }
    }
    using S = engine::JobStatus;
    const std::vector<S> chain{S::Crackle, S::Thumps, S::Pass1, S::Pass2};
    std::vector<S> stages = chain;
    stages.push_back(S::Saving);
    stages.push_back(S::Complete);
    EXPECT_EQ(seen, stages);
    // Orders repairs by their stage's place in the run, so the check does not depend on the
    // numbers of the enum.
    const auto place = [&](const Repair& r) {
        return std::find(chain.begin(), chain.end(), static_cast<S>(r.pass)) - chain.begin();
    };
    EXPECT_TRUE(std::is_sorted(
        repairs.repairs.begin(), repairs.repairs.end(), [&](const Repair& a, const Repair& b) {
            return place(a) < place(b);
        }));
    // Without this the order check could pass on an empty list.
    EXPECT_TRUE(std::any_of(repairs.repairs.begin(), repairs.repairs.end(), [](const Repair& r) {
        return r.pass == static_cast<int>(S::Crackle);
    }));

    RecordingStatus byHand;
    // Lends itself as the host for the passes run by hand; their files are those named in each
    // call below.
    auto host = PrepareJob(1, {{150, 15, 75}}, "x", "y", byHand);
    const auto run = [&](engine::Pass&& pass, const char* in, const char* out) {
        return pass.Run({dir.Path(in), dir.Path(out), 1, nullptr, *host});
    };
    // Each pass reads the file the one before wrote, with the strengths and filter settings of the
    // request. Another order or setting here would give different samples from the job's.
    ASSERT_EQ(run(engine::CracklePass(5), "in.wav", "a.wav"), PassResult::Done);
    ASSERT_EQ(run(engine::ThumpPass(5), "a.wav", "b.wav"), PassResult::Done);
    ASSERT_EQ(run(engine::FilterPass({150, 15, 75}), "b.wav", "c.wav"), PassResult::Done);
    ASSERT_EQ(run(engine::FilterPass({20, 6, 65}), "c.wav", "d.wav"), PassResult::Done);
    EXPECT_EQ(ReadFile(dir.Path("out.wav")), ReadFile(dir.Path("d.wav")));
    // The files made by hand lie in dir, so anything found here would be an intermediate file the
    // job left behind.
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}

class ModelFilledJob : public ChainedJob
{
protected:
    struct Run
    {
        std::vector<engine::JobStatus> stages; // each stage posted, once, in order
        std::vector<Repair> repairs;
        std::vector<std::uint8_t> result;
    };

    Run Job(const std::vector<std::uint8_t>& source, bool modelFill)
    {
        testing_support::WriteFile(dir.Path("in.wav"), source);
        RecordingStatus status;
        RecordingRepairs repairs;
        engine::JobRequest request = Request(2, 0);
        request.Restoration.ModelFill = modelFill;
        auto job = engine::TFilterThread::Prepare(std::move(request), status, &repairs);
        job->RunHere();
        Run run;
        for (const Posting& p : status.postings) {
            if (run.stages.empty() || run.stages.back() != p.status) {
                run.stages.push_back(p.status);
            }
        }
        run.repairs = repairs.repairs;
        // Read at once, because the next job in the same test writes to the same path.
        run.result = ReadFile(dir.Path("out.wav"));
        return run;
    }
};

// The fill comes after the detection passes as a stage of its own and tells of no repair: the
// detection passes' repairs are those of the line job, and only their frames differ from it.
TEST_F(ModelFilledJob, RedrawsOnlyWhatTheDetectionPassesRepaired)
{
    const Format f{"", 2, 2, 44100};
    const std::vector<std::uint8_t> source = WavOf(f, Recording(f, 60000, false));
    const Run lines = Job(source, false);
    const Run filled = Job(source, true);
    using S = engine::JobStatus;
    // Request gave crackle strength 0, so no crackle stage comes before the detection passes.
    EXPECT_EQ(filled.stages,
              (std::vector<S>{S::Pass1, S::Pass2, S::ModelFill, S::Saving, S::Complete}));
    EXPECT_EQ(filled.repairs, lines.repairs);
    ASSERT_FALSE(lines.repairs.empty());
    const std::vector<std::int32_t> a = SamplesOf(lines.result, 44, 2);
    const std::vector<std::int32_t> b = SamplesOf(filled.result, 44, 2);
    ASSERT_EQ(a.size(), b.size());
    // One flag for each interleaved sample: frame 10 on the right is (10 - 1) * 2 + 1 = 19.
    // Repairs of both detection passes are marked, as the fill may redraw either.
    std::vector<bool> repaired(a.size(), false);
    for (const Repair& r : lines.repairs) {
        for (std::uint32_t frame = r.first; frame <= r.last; ++frame) {
            repaired[(frame - 1) * 2 + static_cast<std::size_t>(r.channel - 1)] = true;
        }
    }
    std::size_t changed = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_TRUE(repaired[i] || a[i] == b[i]) << "sample " << i;
        changed += a[i] != b[i];
    }
    // An idle fill would satisfy the comparison above, so at least one sample has to differ.
    EXPECT_GT(changed, 0u);
}

// The model works on integers: floating-point samples keep the passes' lines, and the job runs.
TEST_F(ModelFilledJob, LeavesFloatingPointLinesAsTheyAre)
{
    const Format f{"", 2, 2, 44100};
    std::vector<std::int32_t> bits;
    for (const std::int32_t sample : Recording(f, 30000, false)) {
        // Dividing by 32768 brings the samples into -1 to just under 1. Their bit patterns travel
        // as integers because SampleData takes 32-bit integers, and 4 bytes of each are written
        // unchanged.
        bits.push_back(std::bit_cast<std::int32_t>(static_cast<float>(sample / 32768.0)));
    }
    const std::vector<std::uint8_t> source =
        WavBuilder().Riff().Format(3, 2, 44100, 8, 32, 2).SampleData(bits, 4).Bytes();
    const Run lines = Job(source, false);
    const Run filled = Job(source, true);
    ASSERT_EQ(filled.stages.back(), engine::JobStatus::Complete);
    // The stages match those of the line job, so the fill is left out altogether and posts no
    // stage of its own.
    EXPECT_EQ(filled.stages, lines.stages);
    EXPECT_EQ(filled.result, lines.result);
}

TEST_F(ChainedJob, StrengthOutOfRangeIsRefused)
{
    testing_support::WriteFile(dir.Path("in.wav"), testing_support::CanonicalWav({}));
    // The nearest values on either side of the range.
    for (const std::int32_t strength : {-1, 11}) {
        RecordingStatus status;
        auto job = engine::TFilterThread::Prepare(Request(1, strength), status);
        job->RunHere();
        // The error is the only posting, so the job was refused before a pass could report
        // progress.
        ASSERT_EQ(status.postings.size(), 1u);
        EXPECT_EQ(status.postings[0].status, engine::JobStatus::Error);
    }
    ASSERT_EQ(services.shown.size(), 2u);
    EXPECT_EQ(services.shown[0].text, engine::messages::kBadStrength);
}

// One pass needs room for one copy of the source; a crackle pass before a detection pass needs
// two, as two detection passes do.
TEST_F(ChainedJob, FreeSpaceCountsTheCracklePass)
{
    const std::vector<std::uint8_t> file =
        testing_support::CanonicalWav(testing_support::MusicWithClicks(5000, {}, {}));
    testing_support::WriteFile(dir.Path("in.wav"), file);
    // The source has 44 + 4 * 5000 = 20044 bytes, so 30066 are free: enough for one copy, too few
    // for the 40088 of two.
    files.tempFree = file.size() + file.size() / 2;
    for (const std::int32_t crackle : {0, 5}) {
        RecordingStatus status;
        auto job = engine::TFilterThread::Prepare(Request(1, crackle), status);
        job->RunHere();
        EXPECT_EQ(status.postings.back().status,
                  crackle == 0 ? engine::JobStatus::Complete : engine::JobStatus::Error);
    }
    // The job without crackle shows no message, so the one found belongs to the job with it.
    ASSERT_EQ(services.shown.size(), 1u);
    EXPECT_EQ(services.shown[0].text, engine::messages::kNoTempSpace);
}

} // namespace
} // namespace engine_test
