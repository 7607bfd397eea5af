// SPDX-License-Identifier: GPL-3.0-or-later
// tamrel-cli --revert as a user runs it: after a job that wrote labels, with the labels edited
// by hand, and when the revert cannot be made.

#include "review/Labels.h"
#include "tests/engine/EngineFixtures.h"
#include "tests/review/RepairedRecording.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using review::Repair;
using testing_support::ReadFile;
using testing_support::WriteFile;

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kFrames = 30000;

class Revert : public testing::Test
{
protected:
    void SetUp() override
    {
        WriteFile(source, testing_support::CanonicalWav(frames, kRate));
        const auto job = Run({"-q", "-n", "2", "--labels", labels, source, result});
        ASSERT_EQ(job.exitCode, 0) << job.err;
        resultBefore = ReadFile(result);
    }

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

    engine_test::TempDir dir;
    std::string source = dir.Path("source.wav");
    std::string result = dir.Path("result.wav");
    std::string labels = dir.Path("labels.txt");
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
    ASSERT_GE(job.repairs.size(), 5u);
    std::vector<Repair> spans{
        {1, 4, 1, 1}, {1, 2, 2, 1}, {kFrames - 3, kFrames, 1, 2}, {kFrames, kFrames, 2, 2}};
    for (std::size_t i = 0; i < job.repairs.size(); i += 2) {
        spans.push_back(job.repairs[i]);
    }
    const std::string edited = review::LabelsText(spans, kRate);
    WriteFile(labels, std::vector<std::uint8_t>(edited.begin(), edited.end()));

    const auto revert = Run({"--revert", labels, source, result});
    EXPECT_EQ(revert.exitCode, 0) << revert.err;
    EXPECT_EQ(revert.out, "Restored " + std::to_string(spans.size()) + " spans from the source.\n");
    EXPECT_EQ(revert.err, "");
    EXPECT_EQ(ReadFile(result), review_test::TakenBack(resultBefore, frames, spans));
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
    EXPECT_EQ(testing_support::FramesOf(ReadFile(result)), frames);
}

struct Refusal
{
    const char* name;
    std::function<std::vector<std::string>(Revert&)> prepare; // gives the arguments
    std::string err;
};

class RevertRefuses : public Revert, public testing::WithParamInterface<Refusal>
{
public:
    std::string Path(const std::string& name) const { return dir.Path(name); }

    const std::string& Source() const { return source; }

    const std::string& Result() const { return result; }

    const std::string& LabelsPath() const { return labels; }
};

TEST_P(RevertRefuses, SaysWhyAndLeavesTheResult)
{
    auto& self = *this;
    const auto args = GetParam().prepare(self);
    const auto revert = Run(args);
    EXPECT_EQ(revert.exitCode, 1);
    EXPECT_EQ(revert.out, "");
    std::string err = GetParam().err;
    for (std::size_t at; (at = err.find("DIR")) != std::string::npos;) {
        err.replace(at, 3, dir.path());
    }
    EXPECT_EQ(revert.err, err);
    EXPECT_EQ(ReadFile(result), resultBefore);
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
            "left\" or the like (pass 1 to 3, left or right)\n"},
        Refusal{
            "PastTheEnd",
            [](Revert& t) {
                auto& r = static_cast<RevertRefuses&>(t);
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
                auto& r = static_cast<RevertRefuses&>(t);
                ::chmod(r.Result().c_str(), 0444);
                return std::vector<std::string>{"--revert", r.LabelsPath(), r.Source(), r.Result()};
            },
            "tamrel-cli: \"DIR/result.wav\" is read-only; it was not changed.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
