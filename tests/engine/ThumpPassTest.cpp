// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ThumpPass.h"

#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

namespace engine_test {
namespace {

using testing_support::ReadFile;
using testing_support::SamplesOf;
using testing_support::WavBuilder;

constexpr std::uint32_t kRate = 44100;
constexpr std::size_t kFrames = 3 * kRate;
// Counting from 0 the thump covers frames 50000 to 50249, which the repairs, counting from 1, call
// 50001 to 50250. More than a second of music lies on either side of it.
constexpr std::size_t kOnset = 50000;
constexpr int kThumpLength = 250;

// A sample format to test. The name becomes the suffix of the parameterised test's name, so it has
// to be unique and made of letters, digits and underscores.
struct Layout
{
    const char* name;
    unsigned channels;
    unsigned bytesPerSample;
};

// Music in every channel (16-bit scale, times 256 for 24-bit), and a thump in the first.
std::vector<std::int32_t> Recording(const Layout& layout, bool thump)
{
    // At 24 bits a level of 3000 becomes 768000, so both formats carry the same music at the same
    // loudness. The largest possible sum, 3000 + 1500 + 40 + 12000 = 16540, stays within 16 bits.
    const std::int32_t scale = layout.bytesPerSample == 3 ? 256 : 1;
    std::vector<std::int32_t> samples;
    // The fixed seed, and one step per sample whether or not a thump is added, make two calls with
    // the same layout differ in the thump alone. The tests rely on this when they subtract the
    // clean recording from the damaged one.
    std::uint32_t state = 99;
    for (std::size_t n = 0; n < kFrames; ++n) {
        const double t = static_cast<double>(n) / kRate;
        for (unsigned c = 0; c < layout.channels; ++c) {
            state = state * 1664525U + 1013904223U;
            // Each channel has its own lowest tone (196 Hz, then 246 Hz) and its own phase in the
            // second. The last term is noise: the top 24 bits of the state, divided by 2^23 and
            // less 1, lie in -1 to 1, which gives at most 40 either way.
            double v = 3000 * std::sin(2 * std::numbers::pi * (196 + 50 * c) * t) +
                       1500 * std::sin(2 * std::numbers::pi * 329.6 * t + c) +
                       40.0 * (static_cast<double>(state >> 8) / double(1U << 23) - 1.0);
            if (thump && c == 0 && n >= kOnset && n < kOnset + kThumpLength) {
                // u runs from 0 towards 1 over the thump. It starts with a jump of 12000, crosses
                // zero at u = 0.3 (frame 75 of it), swings to about -1920 at u = 0.6 (12000 *
                // 0.16) and fades out by its end.
                const double u = static_cast<double>(n - kOnset) / kThumpLength;
                v += 12000 * (1 - u) * (1 - u) * std::cos(2 * std::numbers::pi * u / 1.2);
            }
            // Rounding comes before scaling, so a 24-bit sample is a multiple of 256 and holds
            // exactly the 16-bit value.
            samples.push_back(static_cast<std::int32_t>(std::nearbyint(v)) * scale);
        }
    }
    return samples;
}

std::vector<std::uint8_t> WavOf(const Layout& layout, const std::vector<std::int32_t>& samples)
{
    // One frame holds a sample of every channel: 4 bytes for stereo16, 3 for mono24.
    const auto frameBytes = static_cast<std::uint16_t>(layout.channels * layout.bytesPerSample);
    return WavBuilder()
        .Riff()
        .Format(1,
                static_cast<std::uint16_t>(layout.channels),
                kRate,
                frameBytes,
                static_cast<std::uint16_t>(8 * layout.bytesPerSample))
        .SampleData(samples, layout.bytesPerSample)
        .Bytes();
}

class ThumpPassTest : public testing::TestWithParam<Layout>
{
protected:
    // Members are destroyed in reverse order, so the services go before the directory does.
    TempDir dir;
    ScriptedServices services;
};

TEST_P(ThumpPassTest, RemovesTheThumpAndReportsEveryFrameItChanged)
{
    const Layout& layout = GetParam();
    const std::vector<std::int32_t> clean = Recording(layout, false);
    const std::vector<std::int32_t> damaged = Recording(layout, true);
    const std::string in = dir.Path("in.wav");
    const std::string out = dir.Path("out.wav");
    testing_support::WriteFile(in, WavOf(layout, damaged));
    RecordingStatus status;
    RecordingRepairs repairs;
    auto job = PrepareJob(1, {{150, 5, 40}}, in, out, status, &repairs);
    // The pass is called directly and the job is never run, so the target shows the changes of
    // this pass alone. The job is handed over for its pop counters, which are read back below.
    ASSERT_EQ(engine::ThumpPass(5).Run({in, out, 1, &repairs, *job}), engine::PassResult::Done);
    // The samples start after the 44 bytes of a plain header: 12 for RIFF, 24 for the format chunk
    // and 8 for the data chunk's header.
    const std::vector<std::int32_t> result = SamplesOf(ReadFile(out), 44, layout.bytesPerSample);
    ASSERT_EQ(result.size(), damaged.size());

    // Changed samples are exactly those the repairs name, and all lie in the first channel.
    std::vector<Repair> changed;
    for (unsigned c = 0; c < layout.channels; ++c) {
        for (std::size_t n = 0; n < kFrames; ++n) {
            const std::size_t i = n * layout.channels + c;
            if (result[i] == damaged[i]) {
                continue;
            }
            const auto frame = static_cast<std::uint32_t>(n + 1);
            // A change next to the last one lengthens its run, and an unchanged sample ends it:
            // frames 50001, 50002 and 50004 give 50001..50002 and 50004..50004. The repairs must
            // be split and ordered in the same way to compare equal.
            if (!changed.empty() && changed.back().channel == static_cast<int>(c + 1) &&
                changed.back().last + 1 == frame) {
                changed.back().last = frame;
            } else {
                changed.push_back({1, static_cast<int>(c + 1), frame, frame});
            }
        }
    }
    EXPECT_EQ(repairs.repairs, changed);
    // Two empty lists would also compare equal, so this makes sure that the pass did something.
    ASSERT_FALSE(changed.empty());
    EXPECT_EQ(job->LeftPops, changed.size()); // one pop per repair, as the labels count them
    EXPECT_EQ(job->RightPops, 0U);

    double before = 0.0;
    double after = 0.0;
    // Ten frames on each side are included, so that harm done just outside the thump counts
    // against the result.
    for (std::size_t n = kOnset - 10; n < kOnset + kThumpLength + 10; ++n) {
        const std::size_t i = n * layout.channels;
        before += std::pow(static_cast<double>(damaged[i] - clean[i]), 2);
        after += std::pow(static_cast<double>(result[i] - clean[i]), 2);
    }
    // 10 dB means that the squared error has fallen to a tenth or less. The ratio cancels the
    // 24-bit scale, so one limit serves both layouts.
    EXPECT_GE(10 * std::log10(before / after), 10.0);
}

TEST_P(ThumpPassTest, LeavesCleanMusicBitForBit)
{
    const Layout& layout = GetParam();
    const std::vector<std::uint8_t> file = WavOf(layout, Recording(layout, false));
    const std::string in = dir.Path("in.wav");
    const std::string out = dir.Path("out.wav");
    testing_support::WriteFile(in, file);
    RecordingStatus status;
    RecordingRepairs repairs;
    auto job = PrepareJob(1, {{150, 5, 40}}, in, out, status, &repairs);
    ASSERT_EQ(engine::ThumpPass(10).Run({in, out, 1, &repairs, *job}), engine::PassResult::Done);
    // The whole file is compared, so the header has to come through unchanged as well as the
    // samples.
    EXPECT_EQ(ReadFile(out), file);
    EXPECT_TRUE(repairs.repairs.empty());
}

TEST(ThumpJobTest, RunsTheThumpPassBeforeTheDetectionPasses)
{
    TempDir dir;
    ScriptedServices services;
    const Layout stereo{"stereo16", 2, 2};
    const std::string in = dir.Path("in.wav");
    const std::string out = dir.Path("out.wav");
    testing_support::WriteFile(in, WavOf(stereo, Recording(stereo, true)));
    RecordingStatus status;
    RecordingRepairs repairs;
    engine::JobRequest request = MakeRequest(1, {{150, 5, 40}}, in, out);
    // This setting adds the thump pass to the job, which is why two passes are counted below.
    request.Restoration.ThumpStrength = 5;
    auto job = engine::TFilterThread::Prepare(std::move(request), status, &repairs);
    job->RunHere();
    ASSERT_EQ(status.postings.back().status, engine::JobStatus::Complete);
    EXPECT_EQ(job->Progress().PassCount, 2); // the progress bar spans both passes
    // The thump's repairs come from the first pass, tagged with its stage; the thump is gone
    // before the detection pass, which finds nothing left of it to redraw.
    ASSERT_FALSE(repairs.repairs.empty());
    EXPECT_EQ(repairs.repairs.front().pass, static_cast<int>(engine::JobStatus::Thumps));
    for (const Repair& r : repairs.repairs) {
        // A repair of the detection pass fails if it overlaps or touches the thump: one ending at
        // frame 49998 is allowed, one starting at 50250 is not. Repairs elsewhere in the music are
        // left out of account.
        EXPECT_FALSE(r.pass == 1 && r.first <= kOnset + kThumpLength && r.last + 1 >= kOnset)
            << r.first << ".." << r.last;
    }
}

// Its restorer works on integers: a floating-point source ends the job with the reason, and
// nothing is written under the target's name.
TEST(ThumpJobTest, RefusesFloatingPointSamples)
{
    TempDir dir;
    ScriptedServices services;
    const std::string in = dir.Path("in.wav");
    const std::string out = dir.Path("out.wav");
    // Format tag 3 marks IEEE floating-point samples, here 32 bits in one channel. The integer
    // zeros written are valid data for it, as a float of 0.0 has all bits clear.
    testing_support::WriteFile(in,
                               testing_support::WavBuilder()
                                   .Riff()
                                   .Format(3, 1, 44100, 4, 32, 2)
                                   .SampleData(std::vector<std::int32_t>(5000, 0), 4)
                                   .Bytes());
    RecordingStatus status;
    engine::JobRequest request = MakeRequest(1, {{150, 5, 40}}, in, out);
    request.Restoration.ThumpStrength = 5;
    // The job is a temporary that is gone after this statement, so the outcome is read from the
    // status and the services, which outlive it.
    engine::TFilterThread::Prepare(std::move(request), status)->RunHere();
    EXPECT_EQ(status.postings.back().status, engine::JobStatus::Error);
    ASSERT_FALSE(services.shown.empty());
    EXPECT_EQ(services.shown.back().text,
              "The thump and crackle passes take PCM samples only; \"" + in +
                  "\" holds floating-point ones.");
    EXPECT_FALSE(std::filesystem::exists(out));
    // Refused as the source is checked, before any pass has run.
    for (const Posting& p : status.postings) {
        EXPECT_NE(p.status, engine::JobStatus::Thumps);
    }
}

// Two layouts vary both the channel count and the sample size; mono24 also covers a frame of an
// odd number of bytes.
INSTANTIATE_TEST_SUITE_P(Layouts,
                         ThumpPassTest,
                         testing::Values(Layout{"stereo16", 2, 2}, Layout{"mono24", 1, 3}),
                         [](const testing::TestParamInfo<Layout>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace engine_test
