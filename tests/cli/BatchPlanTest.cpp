// SPDX-License-Identifier: GPL-3.0-or-later
// The targets of a batch, what refuses a batch before it runs, and what its report says.

#include "cli/BatchPlan.h"

#include "cli/BatchReport.h"
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Checks how a batch is planned and how its outcome is reported, from tables of cases and without
// running a job. A PlanCase is turned into real paths under a temporary folder, given to
// cli::PlanBatch, and compared with either the expected items or the start of the refusal. A
// TotalCase feeds made-up file results into cli::BatchTotals and compares the exit code, the text
// line and the JSON line drawn from the same totals. The last test does the same for the lines of
// a single file.
struct PlanCase
{
    const char* name;
    std::vector<std::string> sources; // under the test's folder, as are the targets below
    const char* directory;
    std::vector<cli::BatchItem> items;
    const char* error; // the start of the refusal; empty when the batch runs
};

// GoogleTest finds this by its argument type and prints the case's name in place of its raw bytes.
void PrintTo(const PlanCase& c, std::ostream* os)
{
    *os << c.name;
}

// The test's folder holds in/a.wav, in/b.wav, out/a.wav (no source's own file), out/own.wav,
// more/a.wav, the link alias.wav to out/own.wav, and the link outlink to the folder out.
const PlanCase kPlanCases[] = {
    {"EachTargetTakesItsSourcesName",
     {"in/a.wav", "in/b.wav"},
     "out",
     {{"in/a.wav", "out/a.wav"}, {"in/b.wav", "out/b.wav"}},
     ""},
    {"FolderEndingInASlash", {"in/b.wav"}, "out/", {{"in/b.wav", "out/b.wav"}}, ""},
    {"MissingSourceStillGetsItsTarget",
     {"in/gone.wav"},
     "out",
     {{"in/gone.wav", "out/gone.wav"}},
     ""},
    {"TargetIsItsSource", {"out/own.wav"}, "out", {{"out/own.wav", "out/own.wav", true}}, ""},
    {"TargetIsItsSourceThroughALinkedFolder",
     {"outlink/own.wav"},
     "out",
     {{"outlink/own.wav", "out/own.wav", true}},
     ""},
    {"OneFileTwiceUnderOtherNames",
     {"alias.wav", "out/own.wav"},
     "more",
     {{"alias.wav", "more/alias.wav"}, {"out/own.wav", "more/own.wav"}},
     ""},
    {"TwoSourcesWithOneName",
     {"in/a.wav", "in/b.wav", "more/a.wav"},
     "out",
     {},
     "the sources '@/in/a.wav' and '@/more/a.wav' would both be cleaned into '@/out/a.wav'"},
    {"OneSourceTwice", {"in/b.wav", "in/b.wav"}, "out", {}, "the sources '@/in/b.wav' and"},
    {"SourceNamingNoFile", {"in/"}, "out", {}, "the source '@/in/' names no file"},
    {"TargetIsAnotherSourcesFile",
     {"alias.wav", "in/own.wav"},
     "out",
     {},
     "the source '@/in/own.wav' would be cleaned into '@/out/own.wav', which is the source "
     "'@/alias.wav'"},
};

// Makes a real folder for each case, because whether a target is a source's own file depends on
// links that only a file system can resolve.
class BatchPlanTest : public testing::TestWithParam<PlanCase>
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X's in the string itself, so the string must be writable and
        // holds the folder's name afterwards.
        std::string pattern = (fs::temp_directory_path() / "tamrel-plan-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        for (const char* folder : {"in", "out", "more"}) {
            fs::create_directory(dir_ / folder);
        }
        // in/gone.wav and in/own.wav are left out on purpose: the cases naming them show that a
        // source need not exist to be planned.
        for (const char* file :
             {"in/a.wav", "in/b.wav", "out/a.wav", "out/own.wav", "more/a.wav"}) {
            std::ofstream(dir_ / file) << "x";
        }
        // Gives out/own.wav a second name, so that comparing paths as text would not find that
        // both are one file.
        fs::create_symlink(dir_ / "out/own.wav", dir_ / "alias.wav");
        fs::create_directory_symlink(dir_ / "out", dir_ / "outlink");
    }

    // remove_all removes the links themselves and does not follow them.
    void TearDown() override { fs::remove_all(dir_); }

    // A slash at the end survives the join, which the cases with 'out/' and 'in/' depend on.
    std::string Under(const std::string& path) const { return (dir_ / path).string(); }

    // Puts the test's folder in place of each '@', as its name is known only at run time: with the
    // folder /tmp/x, '@/in/a.wav' becomes '/tmp/x/in/a.wav'.
    std::string WithFolder(std::string text) const
    {
        for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
            text.replace(at, 1, dir_.string());
        }
        return text;
    }

    fs::path dir_;
};

TEST_P(BatchPlanTest, GivesEachSourceItsTargetOrRefuses)
{
    const PlanCase& c = GetParam();
    std::vector<std::string> sources;
    for (const std::string& source : c.sources) {
        sources.push_back(Under(source));
    }
    const cli::BatchPlan plan = cli::PlanBatch(sources, Under(c.directory));
    const std::string error = WithFolder(c.error);
    // An empty error in the table means the batch must be accepted.
    if (error.empty()) {
        // Compared first, so a refusal shows its text and not just a list of missing items.
        EXPECT_EQ(plan.error, "");
        std::vector<cli::BatchItem> expected;
        for (const cli::BatchItem& item : c.items) {
            // The table leaves targetIsSource out where it is false; it is set only where the
            // target is the source's own file, through a link or not.
            expected.push_back({Under(item.source), Under(item.target), item.targetIsSource});
        }
        // The items must also come in the order of the sources.
        EXPECT_EQ(plan.items, expected);
    } else {
        // Only the start is compared, so a case may stop early, as OneSourceTwice does after
        // 'and'; the whole refusal is printed on a mismatch.
        EXPECT_EQ(plan.error.substr(0, error.size()), error) << plan.error;
    }
}

INSTANTIATE_TEST_SUITE_P(Batch, BatchPlanTest, testing::ValuesIn(kPlanCases), [](const auto& info) {
    // The name becomes part of the test's name, where GoogleTest takes letters, digits and
    // underscores only, so the cases' names have no spaces.
    return std::string(info.param.name);
});

// A file of the batch: how it ended, and its source's channels (0: its format was not read).
struct EndedFile
{
    engine::JobStatus outcome;
    // The default lets a case write {JobStatus::Complete} for a stereo file.
    int channels = 2;
};

// What a batch of the given outcomes must come to in each of the three forms: exit code, text and
// JSON.
struct TotalCase
{
    const char* name;
    std::vector<EndedFile> outcomes;
    // The files the batch was given, which may be more than the outcomes: 3 files with 1 outcome
    // leave 2 not started.
    std::uint64_t files;
    int exitCode;
    const char* line;
    const char* json;
};

void PrintTo(const TotalCase& c, std::ostream* os)
{
    *os << c.name;
}

using engine::JobStatus;

// Each completed stereo file found 2 pops left and 1 right, each mono one 2 pops; the others'
// figures must not count.
const TotalCase kTotalCases[] = {
    {"AllComplete",
     {{JobStatus::Complete}, {JobStatus::Complete}},
     2,
     cli::kExitComplete,
     "Total: 2 files: 2 complete, 0 failed, 0 aborted, 0 not started; 4 pops found in the left "
     "channel, 2 in the right.",
     R"({"total":{"files":2,"complete":2,"failed":0,"aborted":0,"not_started":0,"left":4,"right":2}})"},
    {"OneFailed",
     {{JobStatus::Complete}, {JobStatus::Error}},
     2,
     cli::kExitError,
     "Total: 2 files: 1 complete, 1 failed, 0 aborted, 0 not started; 2 pops found in the left "
     "channel, 1 in the right.",
     R"({"total":{"files":2,"complete":1,"failed":1,"aborted":0,"not_started":0,"left":2,"right":1}})"},
    {"AbortedBeatsFailed",
     {{JobStatus::Error}, {JobStatus::Aborted}},
     2,
     cli::kExitAborted,
     "Total: 2 files: 0 complete, 1 failed, 1 aborted, 0 not started; 0 pops found in the left "
     "channel, 0 in the right.",
     R"({"total":{"files":2,"complete":0,"failed":1,"aborted":1,"not_started":0,"left":0,"right":0}})"},
    {"FilesNotStartedMeanAborted",
     {{JobStatus::Complete}},
     3,
     cli::kExitAborted,
     "Total: 3 files: 1 complete, 0 failed, 0 aborted, 2 not started; 2 pops found in the left "
     "channel, 1 in the right.",
     R"({"total":{"files":3,"complete":1,"failed":0,"aborted":0,"not_started":2,"left":2,"right":1}})"},
    {"OneFile",
     {{JobStatus::Complete}},
     1,
     cli::kExitComplete,
     "Total: 1 file: 1 complete, 0 failed, 0 aborted, 0 not started; 2 pops found in the left "
     "channel, 1 in the right.",
     R"({"total":{"files":1,"complete":1,"failed":0,"aborted":0,"not_started":0,"left":2,"right":1}})"},
    {"MonoFiles",
     {{JobStatus::Complete, 1}, {JobStatus::Complete, 1}, {JobStatus::Error, 0}},
     3,
     cli::kExitError,
     "Total: 3 files: 2 complete, 1 failed, 0 aborted, 0 not started; 4 pops found in the mono "
     "channel.",
     R"({"total":{"files":3,"complete":2,"failed":1,"aborted":0,"not_started":0,"mono":4}})"},
    {"MonoAndStereoFiles",
     {{JobStatus::Complete, 1}, {JobStatus::Complete, 2}, {JobStatus::Complete, 2}},
     3,
     cli::kExitComplete,
     "Total: 3 files: 3 complete, 0 failed, 0 aborted, 0 not started; 4 pops found in the left "
     "channel and 2 in the right of the stereo files, 2 in the mono files.",
     R"({"total":{"files":3,"complete":3,"failed":0,"aborted":0,"not_started":0,"left":4,"right":2,"mono":2}})"},
    // A mono file that failed still makes the total tell mono files apart, with none found.
    {"FailedMonoFile",
     {{JobStatus::Complete, 2}, {JobStatus::Error, 1}},
     2,
     cli::kExitError,
     "Total: 2 files: 1 complete, 1 failed, 0 aborted, 0 not started; 2 pops found in the left "
     "channel and 1 in the right of the stereo files, 0 in the mono files.",
     R"({"total":{"files":2,"complete":1,"failed":1,"aborted":0,"not_started":0,"left":2,"right":1,"mono":0}})"},
};

// Empty, but TEST_P needs a fixture class that carries the parameter type.
class BatchTotalTest : public testing::TestWithParam<TotalCase>
{
};

TEST_P(BatchTotalTest, CountsTheOutcomes)
{
    const TotalCase& c = GetParam();
    cli::BatchTotals totals;
    // Set apart from Add, which is called only for files that ended; the files not started show up
    // as the difference.
    totals.files = c.files;
    for (const EndedFile& outcome : c.outcomes) {
        cli::FileResult result;
        result.outcome = outcome.outcome;
        result.channels = outcome.channels;
        // Pass 1 of 100 frames with 2 pops left, and 1 right unless the file is mono. Failed and
        // aborted files get the same figures, so counting them by mistake would change the totals.
        result.passes = {{1, 100, 2, outcome.channels == 1 ? 0u : 1u}};
        totals.Add(result);
    }
    // An abort or a file not started outranks a failure: one failed and one aborted file give
    // kExitAborted.
    EXPECT_EQ(cli::BatchExitCode(totals), c.exitCode);
    EXPECT_EQ(cli::TotalLine(totals), c.line);
    EXPECT_EQ(cli::TotalJson(totals), c.json);
}

INSTANTIATE_TEST_SUITE_P(Batch,
                         BatchTotalTest,
                         testing::ValuesIn(kTotalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Text and JSON are made from one result here, to show where they differ: the text prints the
// quotes in the name as they are and adds up the passes, the JSON escapes them and lists each
// pass.
TEST(BatchReport, FileLinesNameTheSourceAndEscapeItInJson)
{
    cli::FileResult result;
    result.source = "in/\"odd\".wav";
    result.target = "out/\"odd\".wav";
    result.outcome = JobStatus::Complete;
    // The text must give the sums over both passes: 1 + 2 = 3 left and 0 + 3 = 3 right.
    result.passes = {{1, 100, 1, 0}, {2, 100, 2, 3}};
    // Differs from the 'short' passed to FileLines, which shows that the text takes its warnings
    // from the argument and the JSON from the result.
    result.warnings = {"w"};
    result.messages = {"m1", "m2"};
    EXPECT_EQ(cli::FileLines(result, {"short"}),
              "in/\"odd\".wav: Complete: 3 pops found in the left channel, 3 in the right.\n"
              "in/\"odd\".wav: Warning: short\n");
    // The target and the messages appear only in this form; the text of this completed file has
    // neither.
    EXPECT_EQ(cli::FileJson(result),
              R"({"source":"in/\"odd\".wav","target":"out/\"odd\".wav","status":"complete",)"
              R"("passes":[{"pass":1,"frames":100,"left":1,"right":0},)"
              R"({"pass":2,"frames":100,"left":2,"right":3}],"warnings":["w"],)"
              R"("messages":["m1","m2"]})");
}

} // namespace
