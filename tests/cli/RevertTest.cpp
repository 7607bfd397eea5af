// SPDX-License-Identifier: GPL-3.0-or-later
// tamrel-cli --revert as a user runs it: after a job that wrote labels, with the labels edited
// by hand, and when the revert cannot be made.

#include "review/Labels.h"
#include "tests/engine/EngineFixtures.h"
#include "tests/review/RepairedRecording.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace {

using review::Repair;
using testing_support::ReadFile;
using testing_support::WriteFile;

// The labels give times in seconds, so the tests need the rate of the recording to turn them into
// frames and back.
constexpr std::uint32_t kRate = 44100;
// About 0.68 seconds at kRate. Label times in the tests below are chosen against this length.
constexpr std::uint32_t kFrames = 30000;

class Revert : public testing::Test
{
protected:
    // Every test starts from a finished job: a source, a repaired result, and the labels that say
    // what was repaired. The bytes of the result are kept so that later checks can tell exactly
    // what a revert changed, or that it changed nothing.
    void SetUp() override
    {
        WriteFile(source, testing_support::CanonicalWav(frames, kRate));
        const auto job = Run({"-q", "-n", "2", "--labels", labels, source, result});
        ASSERT_EQ(job.exitCode, 0) << job.err;
        resultBefore = ReadFile(result);
    }

    // The child's output files go into the same folder as the recordings, which is why child.err
    // and child.out are in the lists of entries below.
    testing_support::ChildOutcome Run(const std::vector<std::string>& args)
    {
        testing_support::Child child(TAMREL_CLI, args, dir.path());
        return child.Wait();
    }

    std::string Labels() const
    {
        const auto bytes = ReadFile(labels);
        return std::string(bytes.begin(), bytes.end());
    }

    // Must stay ahead of the paths, which are built from it during initialization.
    engine_test::TempDir dir;
    std::string source = dir.Path("source.wav");
    std::string result = dir.Path("result.wav");
    std::string labels = dir.Path("labels.txt");
    // Three clicks in one channel and two in the other, five in all.
    const testing_support::Frames frames =
        testing_support::MusicWithClicks(kFrames, {5000, 12000, 20000}, {7000, 25000});
    std::vector<std::uint8_t> resultBefore;
};

// Every other label of the job kept, and lines added by hand for the first and the last frames
// of the file in both channels: exactly those spans hold the source again.
TEST_F(Revert, RestoresTheSpansTheEditedLabelsList)
{
    const auto job = review::ParseLabels(Labels(), kRate, 2);
    ASSERT_EQ(job.error, "");
    // At least one repair for each of the five clicks. With fewer, the loop below could leave too
    // little to tell kept labels from dropped ones.
    ASSERT_GE(job.repairs.size(), 5u);
    // Frames count from 1 and both ends belong to the span: {1, 4, ...} is the first four frames,
    // and {kFrames, kFrames, ...} the last frame alone. These edges are where a count that is off
    // by one would show.
    std::vector<Repair> spans{
        {1, 4, 1, 1}, {1, 2, 2, 1}, {kFrames - 3, kFrames, 1, 2}, {kFrames, kFrames, 2, 2}};
    // Takes repairs 0, 2, 4 and so on. Those skipped must stay repaired, which shows that the
    // revert follows the file and does not simply copy the source. Five repairs would give three
    // here and seven spans in all.
    for (std::size_t i = 0; i < job.repairs.size(); i += 2) {
        spans.push_back(job.repairs[i]);
    }
    const std::string edited = review::LabelsText(spans, kRate, 2);
    WriteFile(labels, std::vector<std::uint8_t>(edited.begin(), edited.end()));

    const auto revert = Run({"--revert", labels, source, result});
    EXPECT_EQ(revert.exitCode, 0) << revert.err;
    EXPECT_EQ(revert.out, "Restored " + std::to_string(spans.size()) + " spans from the source.\n");
    EXPECT_EQ(revert.err, "");
    // The expected file is built from the old result with the listed spans taken from the source,
    // and compared byte by byte, so a change outside the spans fails too.
    EXPECT_EQ(ReadFile(result), review_test::TakenBack(resultBefore, frames, spans));
    // No temporary file may stay beside the result after it was rewritten.
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{
                  "child.err", "child.out", "labels.txt", "result.wav", "source.wav"}));
}

// Reverting every label of a job gives back the source's samples wherever the job changed any.
TEST_F(Revert, AllLabelsOfAJobGiveBackTheSource)
{
    const auto revert = Run({"-q", "--revert", labels, source, result});
    EXPECT_EQ(revert.exitCode, 0) << revert.err;
    EXPECT_EQ(revert.out, "");
    // Samples are compared here, not whole files, so the headers of the result and the source may
    // differ.
    EXPECT_EQ(testing_support::FramesOf(ReadFile(result)), frames);
}

// One revert that must fail: how to bring the fault about, and the complete message expected.
struct Refusal
{
    const char* name;
    // Takes the base class because RevertRefuses is declared further down and has this struct as
    // its parameter type. The functions in the table cast back to it.
    std::function<std::vector<std::string>(Revert&)> prepare; // gives the arguments
    // DIR marks where the path of the test's folder belongs, as the folder does not exist yet when
    // the table is built.
    std::string err;
    bool asOrdinaryUser = false; // the fault is one of file permissions, which root passes
};

class RevertRefuses : public Revert, public testing::WithParamInterface<Refusal>
{
public:
    // These accessors are public because the table's functions stand outside the class and can't
    // reach the protected members of Revert.
    std::string Path(const std::string& name) const { return dir.Path(name); }

    const std::string& Source() const { return source; }

    const std::string& Result() const { return result; }

    const std::string& LabelsPath() const { return labels; }
};

TEST_P(RevertRefuses, SaysWhyAndLeavesTheResult)
{
    // Permission bits do not stop root, so the fault would not occur. The test is handed to an
    // ordinary user and ends here for root.
    if (GetParam().asOrdinaryUser && testing_support::RunningAsRoot()) {
        testing_support::RunAsOrdinaryUser();
        return;
    }
    auto& self = *this;
    // Runs after SetUp, so it can damage the labels or change permissions on the files of a
    // finished job before the revert starts.
    const auto args = GetParam().prepare(self);
    const auto revert = Run(args);
    EXPECT_EQ(revert.exitCode, 1);
    EXPECT_EQ(revert.out, "");
    std::string err = GetParam().err;
    // Replaces one DIR in each round until none is left, as a message may name several paths.
    for (std::size_t at; (at = err.find("DIR")) != std::string::npos;) {
        err.replace(at, 3, dir.path());
    }
    EXPECT_EQ(revert.err, err);
    ::chmod(dir.path().c_str(), 0755);
    // The folder got its write permission back just before this, because one case takes it away
    // and files can't be deleted from a folder without it.
    EXPECT_EQ(ReadFile(result), resultBefore);
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{
                  "child.err", "child.out", "labels.txt", "result.wav", "source.wav"}));
}

void Write(const std::string& path, const std::string& text)
{
    WriteFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Faults,
    RevertRefuses,
    testing::Values(
        Refusal{"NoLabelsFile",
                [](Revert& t) {
                    // The cast is valid because the test above passes itself, and it is a
                    // RevertRefuses.
                    auto& r = static_cast<RevertRefuses&>(t);
                    return std::vector<std::string>{
                        "--revert", r.Path("none.txt"), r.Source(), r.Result()};
                },
                "tamrel-cli: can't read the labels file \"DIR/none.txt\"\n"},
        Refusal{
            "BrokenLine",
            [](Revert& t) {
                auto& r = static_cast<RevertRefuses&>(t);
                Write(r.LabelsPath(), "0.1\t0.2\tpass 1 left\n0.3\t0.4\tpass 1 middle\n");
                return std::vector<std::string>{"--revert", r.LabelsPath(), r.Source(), r.Result()};
            },
            "tamrel-cli: the labels file \"DIR/labels.txt\", line 2: the label must be \"pass 1 "
            "left\" or the like (pass 1 to 3, thumps or crackle; left or right, mono for a file of "
            "one channel)\n"},
        Refusal{
            "MonoOfAStereoFile",
            [](Revert& t) {
                auto& r = static_cast<RevertRefuses&>(t);
                // Well formed as a label, but wrong for this recording: the number of channels has
                // to be known before it can be refused.
                Write(r.LabelsPath(), "0.1\t0.2\tpass 1 mono\n");
                return std::vector<std::string>{"--revert", r.LabelsPath(), r.Source(), r.Result()};
            },
            "tamrel-cli: the labels file \"DIR/labels.txt\", line 1: the recording has two "
            "channels (stereo), so the label must name left or right, not mono\n"},
        Refusal{
            "PastTheEnd",
            [](Revert& t) {
                auto& r = static_cast<RevertRefuses&>(t);
                // 0.9 seconds is frame 39690 at 44100 Hz, past the 30000 of the recording, though
                // the span starts within it.
                Write(r.LabelsPath(), "0.1\t0.9\tpass 1 left\n");
                return std::vector<std::string>{"--revert", r.LabelsPath(), r.Source(), r.Result()};
            },
            "tamrel-cli: A repair to take back reaches past the end of the recording.\n"},
        Refusal{"NoSource",
                [](Revert& t) {
                    auto& r = static_cast<RevertRefuses&>(t);
                    return std::vector<std::string>{
                        "--revert", r.LabelsPath(), r.Path("gone.wav"), r.Result()};
                },
                "tamrel-cli: Can't read the source \"DIR/gone.wav\".\n"},
        Refusal{
            "ReadOnlyResult",
            [](Revert& t) {
                // The result loses its write permission but the folder keeps its own, so a new
                // file could still take its place. The refusal must come all the same, and for
                // root too, since this case does not ask for an ordinary user.
                auto& r = static_cast<RevertRefuses&>(t);
                ::chmod(r.Result().c_str(), 0444);
                return std::vector<std::string>{"--revert", r.LabelsPath(), r.Source(), r.Result()};
            },
            "tamrel-cli: \"DIR/result.wav\" is read-only; it was not changed.\n"},
        Refusal{
            "FolderRefusesNewFiles",
            [](Revert& t) {
                // The reverse of the case above: the result stays writable, but no new file can be
                // made beside it. The revert must give up and not write into the result in place.
                auto& r = static_cast<RevertRefuses&>(t);
                ::chmod(r.Path("").c_str(), 0555);
                return std::vector<std::string>{"--revert", r.LabelsPath(), r.Source(), r.Result()};
            },
            "tamrel-cli: Could not write \"DIR/result.wav\": no new file can be made in its folder "
            "(Permission denied); it was not changed.\n",
            true}),
    [](const auto& info) { return std::string(info.param.name); });

// Options for a job would do nothing in a revert: each is refused before anything is read, so
// that a mistyped command changes nothing.
class RevertRefusesOption : public Revert,
                            public testing::WithParamInterface<std::vector<std::string>>
{
};

TEST_P(RevertRefusesOption, AsAUsageError)
{
    std::vector<std::string> args = GetParam();
    // The option as the user typed it, which the message must repeat. It is copied before the
    // insertion below, which may move the elements of args.
    const std::string option = args.front();
    args.insert(args.end(), {"--revert", labels, source, result});
    const auto revert = Run(args);
    EXPECT_EQ(revert.exitCode, 64);
    EXPECT_EQ(revert.out, "");
    EXPECT_EQ(revert.err,
              "tamrel-cli: option " + option +
                  " has no use with --revert, which runs no job and takes only -q\n"
                  "Try 'tamrel-cli --help' for more information.\n");
    // The files were all in order, so only the additional option can have stopped the revert, and
    // it must do so before the result is touched.
    EXPECT_EQ(ReadFile(result), resultBefore);
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{
                  "child.err", "child.out", "labels.txt", "result.wav", "source.wav"}));
}

// "no such preset" would be an error of its own in a job. Here the message must still be the one
// about --revert, so the option is refused before the name is looked up.
INSTANTIATE_TEST_SUITE_P(Options,
                         RevertRefusesOption,
                         testing::Values(std::vector<std::string>{"--json"},
                                         std::vector<std::string>{"--labels", "new.txt"},
                                         std::vector<std::string>{"-n", "1"},
                                         std::vector<std::string>{"--passes", "3"},
                                         std::vector<std::string>{"--pass1", "300,50,80"},
                                         std::vector<std::string>{"--preset", "no such preset"},
                                         std::vector<std::string>{"-y"},
                                         std::vector<std::string>{"--temp-dir", "/tmp"}),
                         [](const auto& info) {
                             // Test names may not hold dashes, so "--pass1" becomes "__pass1". The
                             // cast is needed because isalnum is undefined for negative values.
                             // Just the first argument is used, so no option may appear twice in
                             // the table.
                             std::string name;
                             for (const char c : info.param.front()) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// A result long enough to take a while: silence in sparse files, the source and the result alike.
void WriteLongSilence(const std::string& path)
{
    // 1 GiB of samples, at 4 bytes a frame about 268 million frames, which leaves time to
    // interrupt the writing.
    constexpr std::uint32_t kDataSize = 1u << 30;
    WriteFile(path,
              testing_support::WavBuilder()
                  .Riff()
                  .StereoPcm16(kRate)
                  .ChunkHeader("data", kDataSize)
                  .Bytes());
    // The 44 bytes are the header written above: 12 for RIFF, 24 for the format and 8 for the head
    // of the data chunk. Growing the file fills the rest with zeros, which are silence in 16-bit
    // samples, and on file systems with sparse files takes up hardly any disk space.
    std::filesystem::resize_file(path, 44 + std::uintmax_t{kDataSize});
}

// Ctrl-C while the new result is being written: the result keeps its file, nothing is left
// beside it, and the exit status is that of an aborted job.
TEST(RevertAbort, SigintLeavesTheResultAndNothingBesideIt)
{
    // The fixture is not used here, since its recording is too short to be caught while it is
    // written.
    engine_test::TempDir dir;
    const std::string source = dir.Path("source.wav");
    const std::string result = dir.Path("result.wav");
    const std::string labels = dir.Path("labels.txt");
    WriteLongSilence(source);
    WriteLongSilence(result);
    WriteFile(labels,
              {'0', '\t', '1', '\t', 'p', 'a', 's', 's', ' ', '1', ' ', 'l', 'e', 'f', 't', '\n'});

    // The word struct is needed because a function has the same name.
    struct stat before
    {
    };

    ASSERT_EQ(::stat(result.c_str(), &before), 0);

    // The child's output goes to a folder of its own, so the list of entries at the end holds just
    // the recordings, the labels and this folder.
    const std::string logs = dir.Path("logs");
    std::filesystem::create_directory(logs);
    testing_support::Child child(TAMREL_CLI, {"--revert", labels, source, result}, logs);
    ASSERT_TRUE(child.Started());
    // Waits for bytes in the new file and not just for its name, so that the signal arrives during
    // the writing and not before it.
    const auto writing = [&] {
        for (const std::string& name : dir.Entries()) {
            if (name.starts_with("result.wav.new-") &&
                std::filesystem::file_size(dir.Path(name)) > 0) {
                return true;
            }
        }
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Stops waiting when the child ends early or after 30 seconds, so a failure does not hang the
    // test.
    while (!writing() && !child.Ended() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asked again because the loop may have ended for one of the other two reasons, and then the
    // signal would test nothing.
    ASSERT_TRUE(writing()) << "the new result was never seen being written";
    child.Signal(SIGINT);

    const testing_support::ChildOutcome ended = child.Wait();
    // The tool must catch the interrupt, clean up and exit by itself. Being killed by it would
    // give a signal here and could leave the new file behind.
    EXPECT_EQ(ended.signal, 0);
    EXPECT_EQ(ended.exitCode, 2) << ended.err;
    EXPECT_EQ(ended.err, "tamrel-cli: Stopped: \"" + result + "\" was not changed.\n");
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{"labels.txt", "logs", "result.wav", "source.wav"}));

    struct stat after
    {
    };

    ASSERT_EQ(::stat(result.c_str(), &after), 0);
    // A finished revert would have put a new file in the result's place, with another inode. The
    // same number shows that the old file is still there, without reading a gigabyte to compare
    // it.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the result was replaced";
}

} // namespace
