// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/TakeBack.h"

#include "tests/engine/EngineFixtures.h"
#include "tests/review/RepairedRecording.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using review::Repair;
using review::SpanSet;
using review::TakeBack;
using review::TakeBackResult;
using testing_support::Frames;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Checks that source samples are put back into a result file within given spans, and that a failed
// attempt leaves the result alone. The TakeBackFiles fixture writes a source and a different
// result into a fresh directory before each of its tests. Two parameterised groups build on it,
// one varying the spans and the other the fault that is set up before the call. The last test uses
// a recording repaired by a real job instead of made-up samples.
constexpr std::size_t kFrames = 40000;

Frames SourceFrames()
{
    // Of 40000 frames, 0 and 39999 are the first and last counted from 0, so the clicks lie at
    // both ends of the file and in its middle.
    return testing_support::MusicWithClicks(kFrames, {0, 20000}, {39999});
}

// Differs from the source in every sample of both channels.
Frames ResultFrames()
{
    Frames frames = SourceFrames();
    for (auto& [left, right] : frames) {
        // A left sample of 1000 becomes 507 and a right one of 1000 becomes 328, so mixing up
        // files or channels shows; dividing first keeps the values within 16 bits.
        left = static_cast<std::int16_t>(left / 2 + 7);
        right = static_cast<std::int16_t>(right / 3 - 5);
    }
    return frames;
}

class TakeBackFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        // The source's data lies elsewhere than the result's: only frames are matched.
        WriteFile(source,
                  testing_support::WavBuilder()
                      .Riff()
                      .Chunk("LIST", {'n', 'o', 't', 'e', 's'})
                      .StereoPcm16()
                      .Data(SourceFrames())
                      .Bytes());
        WriteFile(result, resultBytes);
    }

    // Has to stay ahead of source and result: members are built in the order of declaration, and
    // both paths are made from it.
    engine_test::TempDir dir;
    std::string source = dir.Path("source.wav");
    std::string result = dir.Path("result.wav");
    // Kept unchanged in memory, so that the expected file can be worked out after the one on disk
    // has been replaced.
    const std::vector<std::uint8_t> resultBytes = testing_support::CanonicalWav(ResultFrames());
};

// The name becomes part of the test's name, so it must be unique within the suite and made of
// letters, digits or underscores.
struct Spans
{
    const char* name;
    // Written as first frame, last frame, channel and pass; frames count from 1 with the last
    // included, and channel 1 is left, 2 right.
    std::vector<Repair> spans;
};

// TakeBackFiles is already a testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TakeBackSpans : public TakeBackFiles, public testing::WithParamInterface<Spans>
{
};

TEST_P(TakeBackSpans, RestoresTheSourceInTheSpansAndKeepsEveryOtherByte)
{
    const auto& spans = GetParam().spans;
    ASSERT_EQ(TakeBack(source, result, SpanSet(spans)), TakeBackResult::Saved);
    EXPECT_EQ(ReadFile(result), review_test::TakenBack(resultBytes, SourceFrames(), spans));
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"result.wav", "source.wav"}));
}

// The block spans lie across frames 16384 and 32768. The overlapping ones share frames 150 to 200
// on the left, while the right channel has a shorter span of its own there. An empty set still has
// to report Saved and leave the bytes as they were.
INSTANTIATE_TEST_SUITE_P(
    Spans,
    TakeBackSpans,
    testing::Values(
        Spans{"FirstAndLastFramesBothChannels",
              {{1, 5, 1, 1}, {1, 3, 2, 1}, {kFrames - 2, kFrames, 1, 2}, {kFrames, kFrames, 2, 3}}},
        Spans{"AcrossBlockBoundaries", {{16380, 16390, 2, 1}, {32760, 32770, 1, 1}}},
        Spans{"OverlappingInOneChannel", {{100, 200, 1, 1}, {150, 260, 1, 2}, {150, 151, 2, 3}}},
        Spans{"WholeFile", {{1, kFrames, 1, 1}, {1, kFrames, 2, 1}}},
        Spans{"None", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The permissions of the result stay what they were.
TEST_F(TakeBackFiles, KeepsTheResultsPermissions)
{
    // A new file would commonly get 0644, so 0640 shows whether the mode was carried over.
    ASSERT_EQ(::chmod(result.c_str(), 0640), 0);
    ASSERT_EQ(TakeBack(source, result, SpanSet({{10, 20, 1, 1}})), TakeBackResult::Saved);

    struct stat st
    {
    };

    ASSERT_EQ(::stat(result.c_str(), &st), 0);
    // The mask drops the file type, which st_mode holds beside the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

struct Fault
{
    const char* name;
    // Runs after SetUp has written the files, and may set the failures of the file layer, change
    // modes or point the fixture at other files.
    std::function<void(engine_test::FaultyFiles&, TakeBackFiles&)> make;
    TakeBackResult expected;
    bool asOrdinaryUser = false; // about permissions, which root is not held back by
};

// The faults are lambdas outside the fixture and cannot reach its protected members, so they cast
// to this class and use its public accessors.
class TakeBackFaults : public TakeBackFiles, public testing::WithParamInterface<Fault>
{
public:
    std::string& Source() { return source; }

    std::string& Result() { return result; }

    engine_test::TempDir& Dir() { return dir; }
};

// A save that cannot be made leaves the old result as it was, and nothing beside it.
TEST_P(TakeBackFaults, LeaveTheResultAsItWas)
{
    if (GetParam().asOrdinaryUser && testing_support::RunningAsRoot()) {
        testing_support::RunAsOrdinaryUser();
        return;
    }
    engine_test::FaultyFiles files;
    GetParam().make(files, *this);
    // A failed ASSERT inside make only returns from the lambda, so the test has to stop itself.
    if (HasFatalFailure()) {
        return;
    }
    // Taken after make, because a fault may itself add a file or rewrite the result.
    const auto before = dir.Entries();
    const auto resultBefore = ReadFile(result);
    // The second span serves two faults: it ends at frame 30100, beyond a shortened file, and it
    // needs a channel 2.
    const SpanSet spans({{1, 5, 1, 1}, {30000, 30100, 2, 2}});
    EXPECT_EQ(TakeBack(source, result, spans), GetParam().expected);
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(ReadFile(result), resultBefore);
    EXPECT_EQ(dir.Entries(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Faults,
    TakeBackFaults,
    testing::Values(
        Fault{"FullDisk",
              [](engine_test::FaultyFiles& files, TakeBackFiles&) { files.writeBudget = 100000; },
              TakeBackResult::WriteFailed},
        Fault{"DiskFullAtTheHeader",
              [](engine_test::FaultyFiles& files, TakeBackFiles&) { files.writeBudget = 0; },
              TakeBackResult::WriteFailed},
        Fault{"RenameRefused",
              [](engine_test::FaultyFiles& files, TakeBackFiles&) { files.replaceFails = true; },
              TakeBackResult::WriteFailed},
        Fault{"ReadOnlyResult",
              [](engine_test::FaultyFiles&, TakeBackFiles& t) {
                  ASSERT_EQ(::chmod(static_cast<TakeBackFaults&>(t).Result().c_str(), 0444), 0);
              },
              TakeBackResult::ResultReadOnly},
        Fault{"ReadOnlyDirectory",
              [](engine_test::FaultyFiles&, TakeBackFiles& t) {
                  // The result itself stays writable; the save fails because nothing can be
                  // created in or renamed within the directory.
                  ASSERT_EQ(::chmod(static_cast<TakeBackFaults&>(t).Dir().path().c_str(), 0555), 0);
              },
              TakeBackResult::WriteFailed,
              true},
        Fault{"SourceGone",
              [](engine_test::FaultyFiles&, TakeBackFiles& t) {
                  auto& self = static_cast<TakeBackFaults&>(t);
                  self.Source() = self.Dir().Path("gone.wav");
              },
              TakeBackResult::SourceUnreadable},
        Fault{"ResultShorterThanTheSource",
              [](engine_test::FaultyFiles&, TakeBackFiles& t) {
                  auto& self = static_cast<TakeBackFaults&>(t);
                  self.Source() = self.Dir().Path("longer.wav");
                  Frames frames = SourceFrames();
                  // One frame more, 40001 against 40000, is enough for the layouts to differ.
                  frames.push_back({1, 1});
                  WriteFile(self.Source(), testing_support::CanonicalWav(frames));
              },
              TakeBackResult::LayoutsDiffer},
        Fault{"SpanPastTheEnd",
              [](engine_test::FaultyFiles&, TakeBackFiles& t) {
                  auto& self = static_cast<TakeBackFaults&>(t);
                  Frames frames = SourceFrames();
                  // Both files are cut to the same 30050 frames, so the layouts agree and the span
                  // up to 30100 is what fails.
                  frames.resize(30050);
                  WriteFile(self.Source(), testing_support::CanonicalWav(frames));
                  WriteFile(self.Result(), testing_support::CanonicalWav(frames));
              },
              TakeBackResult::SpanOutside},
        Fault{"RightChannelOfMonoFiles",
              [](engine_test::FaultyFiles&, TakeBackFiles& t) {
                  auto& self = static_cast<TakeBackFaults&>(t);
                  // With 40000 samples in the one channel both spans fit in length; only the
                  // channel of the second is missing.
                  const std::vector<std::int32_t> samples(40000, 1000);
                  for (const std::string& path : {self.Source(), self.Result()}) {
                      testing_support::WavBuilder()
                          .Riff()
                          .Format(1, 1, 44100, 2, 16)
                          .SampleData(samples, 2)
                          .WriteTo(path);
                  }
              },
              TakeBackResult::ChannelMissing}),
    [](const auto& info) { return std::string(info.param.name); });

// Repairs of a real job taken back: the unticked ones hold the source again, the kept ones the
// job's repair, in both channels.
TEST(TakeBackOfAJob, RestoresTheChosenRepairsOnly)
{
    engine_test::TempDir dir;
    const auto recording = review_test::MakeRepairedRecording(
        dir.path(), 30000, {5000, 12000, 20000}, {7000, 25000}, 2);
    ASSERT_GE(recording.repairs.size(), 5u);
    std::vector<Repair> takenBack;
    // Takes alternate repairs in the order they were made: of five, numbers 0, 2 and 4 go back and
    // 1 and 3 stay.
    for (std::size_t i = 0; i < recording.repairs.size(); i += 2) {
        takenBack.push_back(recording.repairs[i]);
    }
    const auto resultBefore = ReadFile(recording.result);
    ASSERT_EQ(TakeBack(recording.source, recording.result, SpanSet(takenBack)),
              TakeBackResult::Saved);
    const auto source = testing_support::FramesOf(ReadFile(recording.source));
    EXPECT_EQ(ReadFile(recording.result), review_test::TakenBack(resultBefore, source, takenBack));
    // Without this, the comparison above would also pass if the chosen spans held the same samples
    // in both files.
    EXPECT_NE(ReadFile(recording.result), resultBefore);
}

} // namespace
