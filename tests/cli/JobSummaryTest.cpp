// SPDX-License-Identifier: GPL-3.0-or-later
// The job's report when the model fill ran: its summary line, its place in the JSON report, and
// the pop totals, which its spans must not swell (they are the detection passes' repairs drawn
// again).

#include "cli/BatchReport.h"
#include "cli/JobReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::JobStatus;

// Pass figures name their stage by a plain number: 1 for the first detection pass, and the values
// of these two statuses for the stages that aren't numbered passes.
constexpr int kThumps = static_cast<int>(JobStatus::Thumps);
constexpr int kModelFill = static_cast<int>(JobStatus::ModelFill);

// Pass n uses entry n - 1, so pass 1 is printed as (150,5,40).
const std::array<engine::PassParameters, engine::kMaxPasses> kParameters{
    {{150, 5, 40}, {150, 8, 45}, {50, 3, 20}}};

// The left total is 1 thump + 10 pops = 11 and the right 0 + 8 = 8. The fill's 12 and 1 are shown
// on its own line only; counted in, they would make 23 and 9.
TEST(JobSummary, ModelFillLineAfterThePassesAndOutOfThePops)
{
    // Each entry gives stage, frames, left count and right count.
    const std::vector<cli::PassFigures> passes = {
        {kThumps, 1323000, 1, 0}, {1, 1323000, 10, 8}, {kModelFill, 1323000, 12, 1}};
    EXPECT_EQ(cli::Summary(JobStatus::Complete,
                           "from the preset \"Suggested: worn record\"",
                           passes,
                           false,
                           kParameters,
                           {},
                           {7, 0, true}),
              "Complete: 11 pops found in the left channel, 8 in the right.\n"
              "  from the preset \"Suggested: worn record\"\n"
              "  thumps (strength 7): 1323000 frames, 1 pop left, 0 right\n"
              "  pass 1 (150,5,40): 1323000 frames, 10 pops left, 8 right\n"
              "  model fill: 1323000 frames, 12 spans redrawn left, 1 right\n");
    // A mono job has one count per stage and no side names. The fill line also has to say "1
    // span", without the plural.
    EXPECT_EQ(cli::Summary(JobStatus::Complete,
                           "from the preset \"Suggested: clicks\"",
                           {{1, 500, 3, 0}, {kModelFill, 500, 1, 0}},
                           true,
                           kParameters,
                           {},
                           {0, 0, true}),
              "Complete: 3 pops found in the mono channel.\n"
              "  from the preset \"Suggested: clicks\"\n"
              "  pass 1 (150,5,40): 500 frames, 3 pops\n"
              "  model fill: 500 frames, 1 span redrawn\n");
}

TEST(JobSummary, JsonListsTheModelFillAsTheOtherStages)
{
    // The JSON report gives the fill under its status number, 6, with its counts unchanged;
    // leaving it out of totals is up to the reader of the report.
    EXPECT_EQ(cli::JsonReport(
                  JobStatus::Complete, {{1, 100, 2, 1}, {kModelFill, 100, 2, 1}}, false, {}, {}),
              R"({"status":"complete","passes":[{"pass":1,"frames":100,"left":2,"right":1},)"
              R"({"pass":6,"frames":100,"left":2,"right":1}],"warnings":[],"messages":[]})");
}

TEST(JobSummary, BatchTotalsCountOnlyPopsFound)
{
    cli::FileResult result;
    result.source = "a.wav";
    result.outcome = JobStatus::Complete;
    result.channels = 2;
    // The fill repeats the pass's 4 and 3. If it were counted, the lines below would say 8 and 6.
    result.passes = {{1, 100, 4, 3}, {kModelFill, 100, 4, 3}};
    EXPECT_EQ(cli::FileLines(result, {}),
              "a.wav: Complete: 4 pops found in the left channel, 3 in the right.\n");
    cli::BatchTotals totals;
    // The number of files is set by hand, since Add doesn't change it: the total still says 1 file
    // afterwards.
    totals.files = 1;
    totals.Add(result);
    EXPECT_EQ(cli::TotalLine(totals),
              "Total: 1 file: 1 complete, 0 failed, 0 aborted, 0 not started; 4 pops found in "
              "the left channel, 3 in the right.");
}

} // namespace
