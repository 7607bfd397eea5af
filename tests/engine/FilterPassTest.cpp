// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineFixtures.h"
#include "ReferenceFilter.h"
#include "engine/kernels/KernelChoice.h"
#include "platform/MainThreadQueue.h"
#include "wave/Wave.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace engine_test {
namespace {

using engine::PassParameters;
using engine::PassResult;
using testing_support::Frames;
using testing_support::FramesOf;
using testing_support::MusicWithClicks;
using testing_support::ReadFile;
using testing_support::WavBuilder;

// Tests one FilterPass at a time, from input WAV to output WAV, by its bytes, pop counts, repairs
// and progress postings. Most tests go through FilterPassTest::Run, which writes the input, runs
// the pass and gathers what the recording observers saw. MatchesReference compares the pass with
// ReferenceFilter frame by frame for each runnable kernel, while PostedCounts and CheckSteps look
// at when progress is posted and what it counts. Later tests cover aborting and files that fail. A
// test that chooses a kernel does so before it prepares the job and keeps the choice until the
// pass is over.
struct PassRun
{
    PassResult result;
    std::vector<std::uint8_t> output;
    std::vector<Posting> postings;
    std::vector<Repair> repairs;
    std::uint32_t left;
    std::uint32_t right;
};

class FilterPassTest : public testing::Test
{
protected:
    // Each call uses the same two file names in the test's directory, so the output is copied into
    // the PassRun before another call can replace it. That lets a test compare two runs.
    PassRun Run(const std::vector<std::uint8_t>& file, PassParameters p, bool abort = false)
    {
        const std::string in = dir.Path("in.wav");
        const std::string out = dir.Path("out.wav");
        testing_support::WriteFile(in, file);
        RecordingStatus status;
        RecordingRepairs repairs;
        auto job = PrepareJob(1, {p}, in, out, status, &repairs);
        // FilterPass is called on its own here, not as part of a whole job, so the test sets the
        // status itself. Repairs carry the pass number that goes with it: 1 here, and 2 in
        // MatchesReference, which sets Pass2.
        job->Status = engine::JobStatus::Pass1;
        if (abort) {
            // Asked for before the pass begins, so the first check already sees it and the result
            // doesn't hang on timing.
            job->Terminate();
        }
        // Braced initialisers are evaluated from left to right, so FilterPass has finished before
        // the two pop counts are read. This rests on result standing before left and right in
        // PassRun.
        PassRun run{job->FilterPass(in, out, p), {}, {}, {}, job->LeftPops, job->RightPops};
        run.output = ReadFile(out);
        run.postings = status.postings;
        run.repairs = repairs.repairs;
        return run;
    }

    TempDir dir;
    // Installs itself as the platform's services while the test lives; the failure tests find the
    // error messages in its shown list.
    ScriptedServices services;
};

Frames Silence(std::size_t n)
{
    return Frames(n, {0, 0});
}

TEST_F(FilterPassTest, SpikeInSilenceIsRedrawnFromTheWorkedExample)
{
    const std::size_t p = 1000; // frame number of the spike, counted from 1
    Frames frames = Silence(3000);
    frames[p - 1].first = 10000;
    const PassRun run = Run(testing_support::CanonicalWav(frames), {150, 15, 75});
    EXPECT_EQ(run.result, PassResult::Done);
    EXPECT_EQ(run.left, 1u);
    EXPECT_EQ(run.right, 0u);
    EXPECT_EQ(FramesOf(run.output), Silence(3000)) << "the spike is redrawn from 0 to 0";
    // Begun at p + 149 with its start at p - 19, ended at p + 165 with its end at p + 21.
    EXPECT_EQ(run.repairs, (std::vector<Repair>{{1, 1, p - 18, p + 21}}));
}

TEST_F(FilterPassTest, RepairDrawsAStraightLineBetweenTheGoodSamples)
{
    // A click riding on a ramp: the redrawn stretch lies on the line between its ends.
    Frames frames(2000);
    // The left channel climbs to 19990 and the right falls to -9995, so both ramps stay within 16
    // bits and never wrap.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frames[i] = {static_cast<std::int16_t>(i * 10),
                     static_cast<std::int16_t>(-static_cast<int>(i) * 5)};
    }
    // Takes the place of 9990, the ramp's value at index 999.
    frames[999].first = 30000;
    const PassRun run = Run(testing_support::CanonicalWav(frames), {150, 15, 75});
    // The loop below reads repairs[0], so the test must stop here if there is none.
    ASSERT_EQ(run.repairs.size(), 1u);
    const Frames out = FramesOf(run.output);
    const Repair& r = run.repairs[0];
    // Repairs give frame numbers from 1 with the last one included, hence k - 1 as the index.
    // Frame 1000, for instance, must come back as 9990. The ramp rises in whole steps, so the
    // straight line has an exact integer value at each frame.
    for (std::uint32_t k = r.first; k <= r.last; ++k) {
        EXPECT_EQ(out[k - 1].first, static_cast<std::int16_t>((k - 1) * 10)) << "frame " << k;
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].second, frames[i].second) << "the right channel is untouched";
    }
}

struct ReferenceCase
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, as gtest demands.
    const char* name;
    PassParameters parameters;
    Frames frames;
    std::uint32_t rate = 44100; // the check interval, and with it where blocks end
};

Frames Bursts()
{
    // Noise bursts longer than the ring, so that a pop outlasts its start cell.
    Frames frames = MusicWithClicks(6000, {100, 101, 2500}, {50, 4000});
    // A fixed seed gives the same noise on every run, so a failure can be repeated. The unsigned
    // arithmetic wraps at 32 bits by definition.
    std::uint32_t seed = 12345;
    for (std::size_t i = 3000; i < 3700; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The left channel takes bits 16 to 31 of the seed and the right bits 8 to 23, so one step
        // yields a different sample for each.
        frames[i].first = static_cast<std::int16_t>(seed >> 16);
        frames[i].second = static_cast<std::int16_t>(seed >> 8);
    }
    return frames;
}

Frames Extremes()
{
    // Neighbours of -32768 and 32767: differences of 65535, the largest a cell holds.
    Frames frames = MusicWithClicks(3000, {700}, {1400});
    for (std::size_t i = 1800; i < 1900; ++i) {
        const std::int16_t v = (i % 2 == 0) ? std::int16_t{-32768} : std::int16_t{32767};
        // Gives the right channel the opposite extreme: -32768 becomes 32767 and 32767 becomes
        // -32768. A plain negation of -32768 would be 32768, which doesn't fit in 16 bits.
        frames[i] = {v, static_cast<std::int16_t>(-(v + 1))};
    }
    // A single step of 40000, more than a signed 16-bit difference could hold.
    frames[2200] = {-20000, 0};
    frames[2201] = {20000, 0};
    return frames;
}

Frames ClickEvery(std::size_t count, std::size_t every)
{
    std::vector<std::size_t> left;
    std::vector<std::size_t> right;
    // The right channel's clicks mirror the left's from the other end: for 600 frames and every
    // 23, the left has 3, 26, 49 and the right 596, 573, 550. The step must not be 0, or the loop
    // would never end.
    for (std::size_t at = 3; at < count; at += every) {
        left.push_back(at);
        right.push_back(count - 1 - at);
    }
    return MusicWithClicks(count, left, right);
}

// Parameters stand as shoulders, pop window and sensitivity; of the two click lists, the first is
// for the left channel and the second for the right, as indices from 0. A new case must contain at
// least one pop that the reference finds, or the test fails.
const ReferenceCase kReferenceCases[] = {
    {"WorkedExampleWidths",
     {150, 15, 75},
     MusicWithClicks(5000, {400, 401, 2000, 2003}, {900, 4990})},
    {"Defaults44100Pass1", {300, 50, 80}, MusicWithClicks(6000, {100, 3000}, {3100})},
    {"Defaults44100Pass3", {20, 6, 65}, MusicWithClicks(3000, {10, 500, 505}, {1200})},
    {"NarrowestWidths", {5, 2, 100}, MusicWithClicks(3000, {20, 1000}, {1500, 1502})},
    {"LeastSensitive", {5, 2, 10}, MusicWithClicks(2000, {700}, {900}, 32000)},
    {"ShouldersOfFive", {5, 9, 70}, MusicWithClicks(3000, {40, 41, 1000}, {2000})},
    {"PopWindowWiderThanShoulders", {8, 20, 70}, MusicWithClicks(3000, {300, 1700}, {900})},
    {"ShouldersWithinAThirdOfThePopWindow",
     {5, 18, 80},
     MusicWithClicks(2000, {30, 800, 801}, {1200})},
    {"DoubleRoundingWouldDiffer", {7, 5, 11}, MusicWithClicks(2000, {300}, {1300}, 32000)},
    {"PopOutlastsTheRing", {20, 6, 90}, Bursts()},
    {"LargestDifferences", {60, 20, 65}, Extremes()},
    {"ScrollBarTops", {1000, 200, 100}, MusicWithClicks(8000, {3000, 5000}, {4000})},
    {"PopsAtTheFirstFrames", {5, 2, 80}, MusicWithClicks(400, {0, 1, 6}, {0, 2})},
    {"PopsAtTheLastFrames", {5, 2, 80}, MusicWithClicks(400, {396, 399}, {390, 398})},
    {"ShorterThanTheRing", {150, 15, 75}, MusicWithClicks(250, {2, 20, 60}, {30})},
    {"ManyPopsAcrossBlocks", {6, 3, 60}, ClickEvery(20000, 37)},
    {"ShortBlocksOfALowRate", {6, 3, 60}, ClickEvery(3000, 29), 7},
    {"OneFrameBlocks", {5, 2, 80}, ClickEvery(600, 23), 2},
    // Past the point where the buffers first move their history to the front (65,536 + N - 1
    // frames), three times over: a rate above the length lets every block take 16,384 frames,
    // so that the moves fall at block ends with pops across them.
    {"LongerThanTheBuffers", {6, 3, 60}, ClicksAcrossBlockEnds(200000, 16384, 6), 384000},
};

class MatchesReference
    : public testing::TestWithParam<std::tuple<ReferenceCase, const engine::Stereo16Kernel*>>
{
protected:
    TempDir dir;
    ScriptedServices services;
};

TEST_P(MatchesReference, OutputCountsAndRepairsBitForBit)
{
    const auto& [c, kernel] = GetParam();
    // The choice holds while this object lives, so it must be a named variable that lasts past the
    // call of FilterPass.
    const engine::ScopedPassKernel chosen(*kernel);
    const std::string in = dir.Path("in.wav");
    const std::string out = dir.Path("out.wav");
    testing_support::WriteFile(in, testing_support::CanonicalWav(c.frames, c.rate));
    RecordingStatus status;
    RecordingRepairs repairs;
    auto job = PrepareJob(1, {c.parameters}, in, out, status, &repairs);
    // Set to Pass2 although the job has a single pass, so that the pass number in the repairs is
    // seen to follow the status. The expected repairs below are given a 2 for the same reason.
    job->Status = engine::JobStatus::Pass2;
    ASSERT_EQ(job->FilterPass(in, out, c.parameters), PassResult::Done);
    // The reference works on the frames in memory, without a file, so a mismatch may come from
    // reading or writing the WAV as well as from the kernel.
    const ReferenceResult expected = ReferenceFilter(
        c.frames, c.parameters.Shoulders, c.parameters.PopWindow, c.parameters.Sensitivity);
    const Frames actual = FramesOf(ReadFile(out));
    // Equal sizes are required before the loop, which indexes both lists by the length of one.
    ASSERT_EQ(actual.size(), expected.frames.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        ASSERT_EQ(actual[i], expected.frames[i]) << "frame " << i + 1;
    }
    EXPECT_EQ(job->LeftPops, expected.leftPops);
    EXPECT_EQ(job->RightPops, expected.rightPops);
    std::vector<Repair> expectedRepairs;
    for (const ReferenceRepair& r : expected.repairs) {
        expectedRepairs.push_back({2, r.channel, r.first, r.last});
    }
    // Vectors are compared in order, so the repairs of both channels must also be reported in the
    // reference's sequence.
    EXPECT_EQ(repairs.repairs, expectedRepairs);
    // Without a pop, the case would only compare two copies of unchanged music and prove nothing
    // about repairs.
    EXPECT_GT(expected.leftPops + expected.rightPops, 0u) << "the case must exercise repairs";
}

INSTANTIATE_TEST_SUITE_P(FilterPass,
                         MatchesReference,
                         testing::Combine(testing::ValuesIn(kReferenceCases), EveryKernel()),
                         [](const auto& info) {
                             // Combine runs each case once per kernel, so the kernel's name is
                             // added to keep the test names unique.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param)->name;
                         });

// Each posting counts the pops that begin before the frame it names: those the reference finds in
// the frames before it, whichever kernel runs and however the blocks fall.
class PostedCounts : public FilterPassTest,
                     public testing::WithParamInterface<const engine::Stereo16Kernel*>
{
};

TEST_P(PostedCounts, AreThoseOfTheFramesBeforeThePosting)
{
    const engine::ScopedPassKernel chosen(*GetParam());
    const Frames frames = ClickEvery(9000, 41);
    const PassRun run = Run(testing_support::CanonicalWav(frames, 997), {6, 3, 60});
    // The loop below would pass on an empty list, so the number of postings is settled first.
    ASSERT_EQ(run.postings.size(), 11u)
        << "before frames 1, 997, 1993, ... 8965, and the final one";
    for (const Posting& p : run.postings) {
        // currentFrame counts from 1 and names the frame not yet taken, so currentFrame - 1 frames
        // come before it. The posting at frame 1 is checked against an empty list and the final
        // one, at 9001, against all 9000 frames.
        const Frames before(frames.begin(), frames.begin() + (p.currentFrame - 1));
        const ReferenceResult expected = ReferenceFilter(before, 6, 3, 60);
        EXPECT_EQ(p.left, expected.leftPops) << "posting at frame " << p.currentFrame;
        EXPECT_EQ(p.right, expected.rightPops) << "posting at frame " << p.currentFrame;
    }
}

INSTANTIATE_TEST_SUITE_P(FilterPass, PostedCounts, EveryKernel(), KernelName);

// Main-thread work through a real queue, as in the command-line tool: the pass goes on while its
// progress postings wait to be shown.
class QueuedServices : public ScriptedServices
{
public:
    // Queued work is run by the thread that calls queue.RunPending. A pass under these services
    // therefore needs a thread of its own, while the test's thread keeps emptying the queue.
    void RunOnMainThread(const std::function<void()>& work) override { queue.RunAndWait(work); }

    void PostToMainThread(std::function<void()> work) override { queue.Post(std::move(work)); }

    platform::MainThreadQueue queue;
};

// A status routine that takes its time over every posting.
class SlowStatus : public engine::StatusRoutine
{
public:
    SlowStatus(engine::StatusRoutine& next, std::chrono::microseconds each)
        : next_(next)
        , each_(each)
    {}

    void ShowJobStatus(const engine::JobProgress& progress) override
    {
        // The delay lets the pass get ahead of what is shown. Figures taken when a posting is
        // shown, not when it is made, would then differ from those of the inline run.
        std::this_thread::sleep_for(each_);
        next_.ShowJobStatus(progress);
    }

private:
    engine::StatusRoutine& next_;
    std::chrono::microseconds each_;
};

// A main thread slower than the pass: every posting still shows the frame and the counts of its
// own moment, none is lost or shown twice, and the pass's last one comes last.
TEST_F(FilterPassTest, PostingsShownLaterStillShowTheirOwnMoment)
{
    const Frames frames = ClickEvery(9000, 41);
    const std::vector<std::uint8_t> file = testing_support::CanonicalWav(frames, 997);
    const PassParameters p{6, 3, 60};
    // This run must come first, while the fixture's services are still the installed ones; the
    // queued services below take their place.
    const PassRun inline_ = Run(file, p);

    // Installs itself over the fixture's services, and its destructor leaves none installed, so
    // nothing later in the test may count on them. It is declared before the job so that the job
    // is destroyed while the queue still exists.
    QueuedServices queued;
    const std::string in = dir.Path("in.wav");
    const std::string out = dir.Path("queued.wav");
    RecordingStatus status;
    SlowStatus slow(status, std::chrono::microseconds(300));
    auto job = PrepareJob(1, {p}, in, out, slow, nullptr);
    job->Status = engine::JobStatus::Pass1;
    std::atomic<bool> ended{false};
    // A plain variable is enough: the worker writes it, and this thread reads it only after join,
    // which puts the two in order.
    PassResult result = PassResult::Failed;
    std::thread worker([&] {
        result = job->FilterPass(in, out, p);
        ended = true;
    });
    // Joining at once would leave the postings unrun, since this thread is the one that shows
    // them. Nothing empties the queue after the loop, so the count below matches only if every
    // posting has been shown by the time the loop ends.
    while (!ended.load()) {
        queued.queue.RunPending(std::chrono::milliseconds(1));
    }
    worker.join();
    EXPECT_EQ(result, PassResult::Done);
    EXPECT_EQ(ReadFile(out), inline_.output);
    ASSERT_EQ(status.postings.size(), inline_.postings.size());
    for (std::size_t i = 0; i < status.postings.size(); ++i) {
        const Posting& got = status.postings[i];
        const Posting& want = inline_.postings[i];
        EXPECT_EQ(got.currentFrame, want.currentFrame) << "posting " << i;
        EXPECT_EQ(got.left, want.left) << "posting " << i;
        EXPECT_EQ(got.right, want.right) << "posting " << i;
        EXPECT_EQ(got.frameCount, want.frameCount) << "posting " << i;
    }
}

TEST_F(FilterPassTest, EmptyDataChunkGivesTheBareHeaderAndOneFinalPosting)
{
    const PassRun run = Run(testing_support::CanonicalWav({}), {150, 15, 75});
    EXPECT_EQ(run.result, PassResult::Done);
    // A canonical header takes 44 bytes: 12 for RIFF and WAVE, 24 for the format chunk and 8 for
    // the head of the data chunk, whose size field stands at offset 40.
    ASSERT_EQ(run.output.size(), 44u);
    EXPECT_EQ(wave::ReadU32(run.output.data() + 40), 0u);
    ASSERT_EQ(run.postings.size(), 1u);
    EXPECT_EQ(run.postings[0].frameCount, 0u);
    // The final posting names the frame after the last one, which is frame 1 when there are none.
    EXPECT_EQ(run.postings[0].currentFrame, 1u);
    EXPECT_EQ(run.postings[0].left + run.postings[0].right, 0u);
}

TEST_F(FilterPassTest, FewerFramesThanTheRingComeOutUnchangedAndInOrder)
{
    const Frames frames = MusicWithClicks(200, {}, {});
    const PassRun run = Run(testing_support::CanonicalWav(frames), {150, 15, 75});
    EXPECT_EQ(FramesOf(run.output), frames);
}

TEST_F(FilterPassTest, OutputHeaderCountsTheFramesActuallyWritten)
{
    const Frames frames = MusicWithClicks(100, {}, {});

    struct
    {
        const char* name;
        std::int64_t statedSize;
    } cases[] = {{"data ends before its stated size", 4000}, {"odd data size", 399}};

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PassRun run = Run(
            WavBuilder().Riff().StereoPcm16().Data(frames, c.statedSize).Bytes(), {150, 15, 75});
        EXPECT_EQ(run.result, PassResult::Done);
        // The 100 frames take 400 bytes. A stated 4000 ends early with the file, which leaves 100
        // frames; a stated 399 holds 99 whole frames and three bytes over, which are dropped.
        const std::uint32_t frameCount = c.statedSize < 400 ? 99 : 100;
        EXPECT_EQ(wave::ReadU32(run.output.data() + 40), frameCount * 4);
        // The RIFF size leaves out its own 8-byte head, so it is the data size plus 44 - 8. For 99
        // frames that is 396 + 36 = 432.
        EXPECT_EQ(wave::ReadU32(run.output.data() + 4), frameCount * 4 + 36);
        EXPECT_EQ(run.output.size(), 44 + frameCount * 4);
    }
}

TEST_F(FilterPassTest, OtherChunksAndExtraFormatBytesAreDropped)
{
    const Frames frames = MusicWithClicks(100, {}, {});
    const auto file = WavBuilder()
                          .Riff()
                          .Format(1, 2, 44100, 4, 16, 2)
                          .Chunk("LIST", {'I', 'N', 'F', 'O', 1, 2, 3, 4})
                          .Data(frames)
                          .Bytes();
    const PassRun run = Run(file, {150, 15, 75});
    ASSERT_EQ(run.output.size(), 44u + 400u);
    EXPECT_EQ(wave::ReadU32(run.output.data() + 4), 436u);
    // The output's format chunk has the plain 16 bytes, without the extra ones the input carries.
    EXPECT_EQ(wave::ReadU32(run.output.data() + 16), 16u);
    // Bytes 20 to 35 are the format fields. They stand at the same place in both files, because
    // the input's extra bytes and its LIST chunk come after them.
    EXPECT_TRUE(std::equal(run.output.begin() + 20, run.output.begin() + 36, file.begin() + 20));
    EXPECT_EQ(std::string(run.output.begin() + 36, run.output.begin() + 40), "data");
    EXPECT_EQ(wave::ReadU32(run.output.data() + 40), 400u);
    EXPECT_EQ(FramesOf(run.output), frames);
}

struct CheckCase
{
    const char* name;
    std::uint32_t rate;
    std::vector<std::uint32_t> postedFrames; // CurrentFrame of each posting, the final one last
};

class CheckSteps : public FilterPassTest, public testing::WithParamInterface<CheckCase>
{
};

// The step is the sample rate, but never below 1000 frames.
TEST_P(CheckSteps, PostBeforeFrameOneThenEverySampleRateMinusOneFrames)
{
    const CheckCase& c = GetParam();
    const PassRun run =
        Run(testing_support::CanonicalWav(MusicWithClicks(2500, {}, {}), c.rate), {5, 2, 80});
    std::vector<std::uint32_t> posted;
    for (const Posting& p : run.postings) {
        posted.push_back(p.currentFrame);
        EXPECT_EQ(p.frameCount, 2500u);
    }
    EXPECT_EQ(posted, c.postedFrames);
}

// At 1300 the postings fall 1299 frames apart, at 1 and 1300; the next would be at 2599, past the
// 2500 frames, so only the final one at 2501 follows. Rates below 1000 all give the frames of rate
// 1000: 1, 1000, 1999 and 2501.
INSTANTIATE_TEST_SUITE_P(
    FilterPass,
    CheckSteps,
    testing::Values(CheckCase{"Rate1300", 1300, {1, 1300, 2501}},
                    CheckCase{"Rate1001", 1001, {1, 1001, 2001, 2501}},
                    CheckCase{"Rate1000", 1000, {1, 1000, 1999, 2501}},
                    CheckCase{"Rate999StepsAt1000", 999, {1, 1000, 1999, 2501}},
                    CheckCase{"Rate2StepsAt1000", 2, {1, 1000, 1999, 2501}},
                    CheckCase{"Rate1StepsAt1000", 1, {1, 1000, 1999, 2501}}),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST_F(FilterPassTest, AbortIsNoticedAtTheCheckStep)
{
    const PassRun run =
        Run(testing_support::CanonicalWav(MusicWithClicks(1000, {}, {})), {150, 15, 75}, true);
    // The first check comes before frame 1, where an ordinary pass posts its progress. Here it
    // ends the pass instead, so the output holds only a header and the one posting is the final
    // one.
    EXPECT_EQ(run.result, PassResult::Aborted);
    EXPECT_EQ(run.output.size(), 44u) << "no frame is read once the request is seen";
    ASSERT_EQ(run.postings.size(), 1u) << "only the final figures";
    EXPECT_EQ(run.postings[0].currentFrame, 1u);
}

TEST_F(FilterPassTest, SameInputAndParametersGiveTheSameBytes)
{
    const auto file = testing_support::CanonicalWav(Bursts());
    // Each Run prepares a new job, so equal results also show that nothing carries over from one
    // pass to the next. The noise bursts give the filter plenty to do.
    const PassRun first = Run(file, {20, 6, 65});
    const PassRun second = Run(file, {20, 6, 65});
    EXPECT_EQ(first.output, second.output);
    EXPECT_EQ(first.left, second.left);
    EXPECT_EQ(first.right, second.right);
}

TEST_F(FilterPassTest, FailedWriteIsReported)
{
    FaultyFiles files;
    // These 4044 bytes cover the header and 1000 of the 100000 frames, so the output can be opened
    // and its header written before the failure comes among the frames.
    files.writeBudget = 44 + 4 * 1000;
    const PassRun run =
        Run(testing_support::CanonicalWav(MusicWithClicks(100000, {}, {})), {150, 15, 75});
    EXPECT_EQ(run.result, PassResult::Failed);
    // Exactly one message is expected: the failure must not be reported again when the pass winds
    // up.
    ASSERT_EQ(services.shown.size(), 1u);
    EXPECT_EQ(services.shown[0].text, "Error writing file \"" + dir.Path("out.wav") + "\".");
    EXPECT_EQ(services.shown[0].icon, platform::MessageIcon::Error);
}

TEST_F(FilterPassTest, FailedReadIsReportedNotTakenForTheEnd)
{
    FaultyFiles files;
    // These 2044 bytes cover the header and 500 of the 1000 frames, so the error comes in the
    // middle of the data. Data that merely ends early gives Done, as
    // OutputHeaderCountsTheFramesActuallyWritten shows, and the two must be told apart.
    files.readFailsAfter = 44 + 4 * 500;
    const PassRun run =
        Run(testing_support::CanonicalWav(MusicWithClicks(1000, {}, {})), {150, 15, 75});
    EXPECT_EQ(run.result, PassResult::Failed);
    ASSERT_EQ(services.shown.size(), 1u);
    EXPECT_EQ(services.shown[0].text, "Error reading file \"" + dir.Path("in.wav") + "\".");
}

TEST_F(FilterPassTest, InputAndOutputThatCannotBeOpened)
{
    RecordingStatus status;
    const PassParameters p{150, 15, 75};
    // FilterPass is given its own paths, so x and y only serve to make a job. The two messages
    // expected below leave no room for one from Prepare.
    auto job = PrepareJob(1, {p}, "x", "y", status);
    EXPECT_EQ(job->FilterPass(dir.Path("missing.wav"), dir.Path("out.wav"), p), PassResult::Failed);
    // The input must exist now, so that only the output can fail; a WAV without frames is enough
    // for that.
    testing_support::WriteFile(dir.Path("in.wav"), testing_support::CanonicalWav({}));
    EXPECT_EQ(job->FilterPass(dir.Path("in.wav"), dir.Path("no/such/dir/out.wav"), p),
              PassResult::Failed);
    ASSERT_EQ(services.shown.size(), 2u);
    EXPECT_EQ(services.shown[0].text, "Can't open file \"" + dir.Path("missing.wav") + "\".");
    EXPECT_EQ(services.shown[1].text,
              "\n Error creating file \"" + dir.Path("no/such/dir/out.wav") + "\"\n");
}

} // namespace
} // namespace engine_test
