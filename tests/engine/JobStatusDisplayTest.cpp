// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/JobStatusDisplay.h"

#include <gtest/gtest.h>

namespace engine_test {
namespace {

using engine::JobStatus;
using engine::PanelColour;

// The status group as plain values, with a count of how often the stage text was set.
struct FakeView : engine::JobStatusView
{
    void SetStageText(const std::string& t) override
    {
        text = t;
        ++textSets;
    }

    void SetStageColour(PanelColour c) override { colour = c; }

    void SetProgressMaximum(std::uint32_t m) override { maximum = m; }

    void SetProgressPosition(std::uint32_t p) override { position = p; }

    void SetPopCounts(std::uint32_t l, std::uint32_t r) override
    {
        left = l;
        right = r;
    }

    void UpdateGoButton() override { ++goUpdates; }

    void SetExitEnabled(bool e) override { exitEnabled = e; }

    void SetAbortEnabled(bool e) override { abortEnabled = e; }

    std::string text = "Progress";
    int textSets = 0;
    PanelColour colour = PanelColour::Running;
    std::uint32_t maximum = 100;
    std::uint32_t position = 0;
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    int goUpdates = 0;
    // Exit starts off and Abort on, the reverse of what a final posting must leave, so a display
    // that sets neither fails the check.
    bool exitEnabled = false;
    bool abortEnabled = true;
};

class JobStatusDisplayTest : public testing::Test
{
protected:
    // A job's progress before its first posting.
    static engine::JobProgress NewJob(int passCount)
    {
        engine::JobProgress job;
        job.PassCount = passCount;
        return job;
    }

    // Posts like a pass does: the figures of the moment.
    void Post(engine::JobProgress& job,
              JobStatus status,
              std::uint32_t frame,
              std::uint32_t left,
              std::uint32_t right)
    {
        job.Status = status;
        job.CurrentFrame = frame;
        job.LeftPops = left;
        job.RightPops = right;
        display.ShowJobStatus(job);
    }

    FakeView view;
    engine::JobStatusDisplay display{view};
};

TEST_F(JobStatusDisplayTest, ThreeFramesGiveABarOf32766)
{
    auto job = NewJob(1);
    job.FrameCount = 3;
    Post(job, JobStatus::Pass1, 1, 0, 0);
    EXPECT_EQ(view.text, "Pass 1");
    EXPECT_EQ(view.maximum, 32766u);
    Post(job, JobStatus::Pass1, 4, 0, 0);
    // 4 × 10922.333 (the scale a little below the exact third), cut.
    EXPECT_EQ(view.position, 43689u);
}

TEST_F(JobStatusDisplayTest, ThreePassesAddUpPopsAndFramesAcrossTheBar)
{
    auto job = NewJob(3);
    job.FrameCount = 1000;
    const std::uint32_t left[] = {4, 2, 1};
    for (int pass = 1; pass <= 3; ++pass) {
        Post(job, engine::PassStatus(pass), 1, 0, 0);
        Post(job, engine::PassStatus(pass), 1001, left[pass - 1], 1);
    }
    EXPECT_EQ(view.maximum, 32767u);
    EXPECT_EQ(view.left, 7u);
    EXPECT_EQ(view.right, 3u);
    EXPECT_GE(view.position, view.maximum) << "the end of the last pass fills the bar";
    Post(job, JobStatus::Saving, 1001, 1, 1);
    EXPECT_EQ(view.text, "Saving");
    EXPECT_EQ(view.left, 7u) << "at Saving the last pass still counts from its own figures";
    Post(job, JobStatus::Complete, 1001, 1, 1);
    EXPECT_EQ(view.text, "Complete");
    EXPECT_EQ(view.colour, PanelColour::Complete);
    EXPECT_EQ(view.left, 7u) << "the final posting leaves the counters";
    auto next = NewJob(1);
    next.FrameCount = 1000;
    Post(next, JobStatus::Pass1, 1, 0, 0);
    EXPECT_EQ(view.position, 32u) << "frame 1 × 32767 / 1000: no finished pass before it";
    EXPECT_EQ(view.left, 0u);
}

// The model fill's postings carry the spans it redraws, which are the detection passes' pops
// again: the counters keep the pops found, and the bar runs on across the stage.
TEST_F(JobStatusDisplayTest, TheModelFillAddsNoPops)
{
    auto job = NewJob(2);
    job.FrameCount = 1000;
    Post(job, JobStatus::Pass1, 1001, 7, 3);
    Post(job, JobStatus::ModelFill, 1, 0, 0);
    EXPECT_EQ(view.text, "Model fill");
    Post(job, JobStatus::ModelFill, 1001, 7, 3);
    EXPECT_EQ(view.left, 7u);
    EXPECT_EQ(view.right, 3u);
    EXPECT_GE(view.position, view.maximum);
    Post(job, JobStatus::Saving, 1001, 7, 3);
    EXPECT_EQ(view.left, 7u);
    EXPECT_EQ(view.right, 3u);
}

// A job that starts with a model-based pass scales the bar at its first posting and counts it
// as a finished pass when the detection pass begins.
TEST_F(JobStatusDisplayTest, ModelPassesAreStagesOfTheirOwnOnTheSameBar)
{
    auto job = NewJob(3);
    job.FrameCount = 1000;
    Post(job, JobStatus::Crackle, 1, 0, 0);
    EXPECT_EQ(view.text, "Crackle");
    EXPECT_EQ(view.maximum, 32767u);
    Post(job, JobStatus::Crackle, 1001, 2, 0);
    Post(job, JobStatus::Thumps, 1, 0, 0);
    EXPECT_EQ(view.text, "Thumps");
    EXPECT_EQ(view.left, 2u);
    Post(job, JobStatus::Thumps, 1001, 30, 20);
    Post(job, JobStatus::Pass1, 1, 0, 0);
    EXPECT_EQ(view.text, "Pass 1");
    EXPECT_EQ(view.maximum, 32767u) << "pass 1 is no longer the job's start";
    EXPECT_EQ(view.position, 21877u) << "(1001 + 1001 + 1) × 32767 / 3000, cut";
    EXPECT_EQ(view.left, 32u);
    EXPECT_EQ(view.right, 20u);
}

// The stages of a FLAC job each fill the bar on their own; the passes between them fill it as
// in any job, and the pops they found stay shown through encoding and saving.
TEST_F(JobStatusDisplayTest, DecodingAndEncodingFillTheBarOnTheirOwn)
{
    auto job = NewJob(2);
    job.FrameCount = 1000;
    Post(job, JobStatus::Decoding, 1, 0, 0);
    EXPECT_EQ(view.text, "Decoding");
    EXPECT_EQ(view.maximum, 32766u); // 1000 frames of the scale 32.767, cut
    Post(job, JobStatus::Decoding, 501, 0, 0);
    EXPECT_EQ(view.position, 16416u);
    Post(job, JobStatus::Decoding, 1001, 0, 0);
    for (int pass = 1; pass <= 2; ++pass) {
        Post(job, engine::PassStatus(pass), 1, 0, 0);
        EXPECT_EQ(view.position, pass == 1 ? 16u : 16416u);
        Post(job, engine::PassStatus(pass), 1001, 3, pass);
    }
    EXPECT_EQ(view.left, 6u);
    Post(job, JobStatus::Encoding, 1, 0, 0);
    EXPECT_EQ(view.text, "Encoding");
    EXPECT_EQ(view.position, 32u);
    EXPECT_EQ(view.left, 6u);
    EXPECT_EQ(view.right, 3u);
    Post(job, JobStatus::Encoding, 1001, 0, 0);
    EXPECT_GE(view.position, view.maximum);
    Post(job, JobStatus::Saving, 1001, 0, 0);
    EXPECT_EQ(view.left, 6u);
    EXPECT_EQ(view.right, 3u);
}

TEST_F(JobStatusDisplayTest, RepeatedPostingsOfOneStageSetTheTextOnce)
{
    auto job = NewJob(2);
    job.FrameCount = 100000;
    for (std::uint32_t frame = 1; frame < 100000; frame += 44099) {
        Post(job, JobStatus::Pass1, frame, 0, 0);
    }
    EXPECT_EQ(view.textSets, 1);
}

struct FinalCase
{
    const char* name;
    JobStatus status;
    const char* text;
    PanelColour colour;
};

class FinalPostings : public JobStatusDisplayTest, public testing::WithParamInterface<FinalCase>
{
};

TEST_P(FinalPostings, ShowTheOutcomeAndGiveTheButtonsBack)
{
    const FinalCase& c = GetParam();
    // A previous job's figures stay on the bar and the counters when this one ends early.
    auto previous = NewJob(1);
    previous.FrameCount = 10;
    Post(previous, JobStatus::Pass1, 11, 5, 6);
    Post(previous, JobStatus::Complete, 11, 5, 6);
    const auto before = view;

    auto job = NewJob(2);
    job.Status = c.status; // the only posting of a job rejected before its first pass
    display.ShowJobStatus(job);
    EXPECT_EQ(view.text, c.text);
    EXPECT_EQ(view.colour, c.colour);
    EXPECT_EQ(view.goUpdates, before.goUpdates + 1);
    EXPECT_TRUE(view.exitEnabled);
    EXPECT_FALSE(view.abortEnabled);
    EXPECT_EQ(view.position, before.position);
    EXPECT_EQ(view.left, before.left);
    EXPECT_EQ(view.right, before.right);

    // The next job's first posting is applied afresh.
    auto next = NewJob(1);
    next.FrameCount = 20;
    Post(next, JobStatus::Pass1, 1, 0, 0);
    EXPECT_EQ(view.text, "Pass 1");
    EXPECT_EQ(view.left, 0u);
}

// The name field becomes the suffix of the test's name, where gtest accepts letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Status,
    FinalPostings,
    testing::Values(FinalCase{"Aborted", JobStatus::Aborted, "Aborted", PanelColour::Aborted},
                    FinalCase{"Error", JobStatus::Error, "Error", PanelColour::Error},
                    FinalCase{"Complete", JobStatus::Complete, "Complete", PanelColour::Complete}),
    [](const testing::TestParamInfo<FinalCase>& info) { return std::string(info.param.name); });

TEST_F(JobStatusDisplayTest, AbortDuringPassTwoKeepsTheTotalsReached)
{
    auto job = NewJob(2);
    job.FrameCount = 500;
    Post(job, JobStatus::Pass1, 1, 0, 0);
    Post(job, JobStatus::Pass1, 501, 3, 2);
    Post(job, JobStatus::Pass2, 1, 0, 0);
    Post(job, JobStatus::Pass2, 200, 1, 1); // the pass's last figures after the abort
    Post(job, JobStatus::Aborted, 200, 1, 1);
    EXPECT_EQ(view.text, "Aborted");
    EXPECT_EQ(view.colour, PanelColour::Aborted);
    EXPECT_EQ(view.left, 4u);
    EXPECT_EQ(view.right, 3u);
}

TEST_F(JobStatusDisplayTest, NoWholeFrameGivesAnEmptyBar)
{
    auto job = NewJob(2);
    job.FrameCount = 0;
    Post(job, JobStatus::Pass1, 1, 0, 0);
    EXPECT_EQ(view.maximum, 0u);
    EXPECT_EQ(view.position, 0u);
}

} // namespace
} // namespace engine_test
