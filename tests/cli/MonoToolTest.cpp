// SPDX-License-Identifier: GPL-3.0-or-later
// tamrel-cli on a mono source: every report gives its one channel one count, named mono, and
// never a right channel it does not have; a batch of mono and stereo files tells both kinds.

#include "cli/Console.h"
#include "tests/engine/EngineFixtures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using testing_support::WriteFile;

// Three clicks that a one-pass job finds in each channel it is written to.
const testing_support::Frames kMusic =
    testing_support::MusicWithClicks(30000, {5000, 12000, 20000}, {7000, 15000, 25000});

// Only the first channel of kMusic is kept, so the clicks at 5000, 12000 and 20000 are in the file
// and those at 7000, 15000 and 25000 are not. That gives the count of 3 the tests expect.
std::vector<std::uint8_t> MonoWav()
{
    std::vector<std::int32_t> samples;
    for (const auto& frame : kMusic) {
        samples.push_back(frame.first);
    }
    // One channel of 16 bits makes a block of 2 bytes, so the block size and the sample width
    // passed to SampleData agree.
    return testing_support::WavBuilder()
        .Riff()
        .Format(1, 1, 44100, 2, 16)
        .SampleData(samples, 2)
        .Bytes();
}

class MonoTool : public testing::Test
{
protected:
    void SetUp() override
    {
        WriteFile(mono, MonoWav());
        WriteFile(stereo, testing_support::CanonicalWav(kMusic));
    }

    // The fixed options go in front of the caller's. One pass with fixed parameters keeps the
    // counts predictable: with more passes, the 3 pops could be spread over several report lines.
    testing_support::ChildOutcome Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"-n", "1", "--pass1", "150,15,75"});
        testing_support::Child child(TAMREL_CLI, args, dir.path());
        return child.Wait();
    }

    // Declared before the two paths, because their initializers call dir.Path() and members are
    // initialized in the order of declaration.
    engine_test::TempDir dir;
    std::string mono = dir.Path("mono.wav");
    std::string stereo = dir.Path("stereo.wav");
};

TEST_F(MonoTool, SummaryAndJsonGiveOneCount)
{
    const auto summary = Run({mono, dir.Path("out.wav")});
    ASSERT_EQ(summary.exitCode, 0) << summary.err;
    // The full stop and the line break are part of the match, so a tail such as ", 0 in the right"
    // would fail here.
    EXPECT_TRUE(summary.out.starts_with("Complete: 3 pops found in the mono channel.\n"))
        << summary.out;
    EXPECT_NE(summary.out.find("  pass 1 (150,15,75): 30000 frames, 3 pops\n"), std::string::npos)
        << summary.out;
    EXPECT_EQ(summary.out.find("right"), std::string::npos) << summary.out;
    EXPECT_EQ(summary.out.find("left"), std::string::npos) << summary.out;

    // The thump pass before the detection pass counts the one channel too.
    const auto thumps = Run({"--thumps", mono, dir.Path("out.wav")});
    ASSERT_EQ(thumps.exitCode, 0) << thumps.err;
    // --thumps has no number here and the report shows strength 5. The match stops after the frame
    // count, because the number of repairs in these two passes is not what this test fixes.
    EXPECT_NE(thumps.out.find("  thumps (strength 5): 30000 frames, "), std::string::npos)
        << thumps.out;
    EXPECT_NE(thumps.out.find("  pass 1 (150,15,75): 30000 frames, "), std::string::npos)
        << thumps.out;
    EXPECT_EQ(thumps.out.find("right"), std::string::npos) << thumps.out;

    const auto json = Run({"--json", mono, dir.Path("out.wav")});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    // The whole output is compared, so an additional "left" or "right" key fails as surely as a
    // wrong count.
    EXPECT_EQ(json.out,
              R"({"status":"complete","passes":[{"pass":1,"frames":30000,"mono":3}],)"
              R"("warnings":[],"messages":[]})"
              "\n");

    // The counterpart: the same music with both channels must still give two keys and no "mono".
    const auto stereoJson = Run({"--json", stereo, dir.Path("out.wav")});
    ASSERT_EQ(stereoJson.exitCode, 0) << stereoJson.err;
    EXPECT_NE(stereoJson.out.find(R"({"pass":1,"frames":30000,"left":3,"right":3})"),
              std::string::npos)
        << stereoJson.out;
}

// Each file's line tells its own kind; the total tells the pops of each kind apart.
TEST_F(MonoTool, BatchOfBothKindsTellsEachKind)
{
    const std::string out = dir.Path("out");
    const auto lines = Run({"-j", "1", "-o", out, mono, stereo});
    ASSERT_EQ(lines.exitCode, 0) << lines.err;
    EXPECT_NE(lines.out.find(mono + ": Complete: 3 pops found in the mono channel.\n"),
              std::string::npos)
        << lines.out;
    EXPECT_NE(lines.out.find(stereo + ": Complete: 3 pops found in the left channel, 3 in the "
                                      "right.\n"),
              std::string::npos)
        << lines.out;
    // The mono file's 3 pops stay out of the left channel's sum: left reads 3, not 6.
    EXPECT_TRUE(lines.out.ends_with(
        "Total: 2 files: 2 complete, 0 failed, 0 aborted, 0 not started; 3 pops found in the "
        "left channel and 3 in the right of the stereo files, 3 in the mono files.\n"))
        << lines.out;

    // The output folder already holds the results of the run above, so this run and the next one
    // add -y.
    const auto json = Run({"-j", "1", "--json", "-y", "-o", out, mono, stereo});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_NE(json.out.find(R"("passes":[{"pass":1,"frames":30000,"mono":3}])"), std::string::npos)
        << json.out;
    EXPECT_TRUE(json.out.ends_with(R"("not_started":0,"left":3,"right":3,"mono":3}})"
                                   "\n"))
        << json.out;

    const auto monoOnly = Run({"--json", "-y", "-o", out, mono});
    ASSERT_EQ(monoOnly.exitCode, 0) << monoOnly.err;
    // With no stereo file in the batch, "mono" follows "not_started" directly, so the totals carry
    // no left or right of zero.
    EXPECT_TRUE(monoOnly.out.ends_with(R"("not_started":0,"mono":3}})"
                                       "\n"))
        << monoOnly.out;
}

TEST(MonoProgressLine, ShowsOneCount)
{
    // The console needs a stream, but nothing written to it is looked at: the checks read the text
    // from line.Text().
    std::FILE* nowhere = std::tmpfile();
    ASSERT_NE(nowhere, nullptr);
    cli::Console console(nowhere);
    cli::ProgressLine line(console, false);
    line.SetStageText("Pass 1");
    line.SetProgressMaximum(200);
    line.SetProgressPosition(100);
    line.SetPopCounts(12, 0);
    EXPECT_EQ(line.Text(), "Pass 1    50%   pops: 12 left, 0 right");
    // Position 100 of 200 gives the 50%. Switching to mono changes the count alone: the first of
    // the two numbers stays as 12, and the second is no longer shown.
    line.SetMono(true);
    EXPECT_EQ(line.Text(), "Pass 1    50%   pops: 12");
    std::fclose(nowhere);
}

} // namespace
