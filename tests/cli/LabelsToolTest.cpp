// SPDX-License-Identifier: GPL-3.0-or-later
// Labels files given to tamrel-cli: a job's own labels reverted at any rate it accepts, and
// labels the recording cannot hold refused with the line named and nothing written.

#include "tests/engine/EngineFixtures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using testing_support::ReadFile;
using testing_support::WavBuilder;
using testing_support::WriteFile;

struct Layout
{
    const char* name;
    std::uint16_t channels;
    std::uint16_t bits;
    std::uint32_t rate;
};

// A canonical file of quiet music with clicks in every channel, at the layout's rate and width.
std::vector<std::uint8_t> MusicWithClicks(const Layout& layout, std::size_t frames)
{
    std::vector<std::int32_t> samples;
    const double scale = layout.bits == 24 ? 256.0 : 1.0;
    for (std::size_t i = 0; i < frames; ++i) {
        for (unsigned ch = 0; ch < layout.channels; ++ch) {
            double v = 1500.0 * std::sin(0.03 * static_cast<double>(i) + ch);
            if ((i + 700 * ch) % 5000 == 2500) {
                v = ch == 0 ? 14000.0 : -14000.0;
            }
            samples.push_back(static_cast<std::int32_t>(std::lround(v * scale)));
        }
    }
    const auto frameBytes = static_cast<std::uint16_t>(layout.channels * layout.bits / 8);
    return WavBuilder()
        .Riff()
        .Format(1, layout.channels, layout.rate, frameBytes, layout.bits)
        .SampleData(samples, layout.bits / 8u)
        .Bytes();
}

std::string Text(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class LabelsTool : public testing::Test
{
protected:
    testing_support::ChildOutcome Run(const std::vector<std::string>& args)
    {
        testing_support::Child child(TAMREL_CLI, args, dir.path());
        return child.Wait();
    }

    // A one-pass job over the layout's music, writing its labels; its widths in frames whatever
    // the rate.
    void RunJob(const Layout& layout, std::size_t frames = 30000)
    {
        sourceBytes = MusicWithClicks(layout, frames);
        WriteFile(source, sourceBytes);
        const auto job =
            Run({"-q", "-n", "1", "--pass1", "150,15,75", "--labels", labels, source, result});
        ASSERT_EQ(job.exitCode, 0) << job.err;
        resultBytes = ReadFile(result);
        ASSERT_NE(resultBytes, sourceBytes) << "the job repaired nothing";
    }

    engine_test::TempDir dir;
    std::string source = dir.Path("source.wav");
    std::string result = dir.Path("result.wav");
    std::string labels = dir.Path("labels.txt");
    std::vector<std::uint8_t> sourceBytes;
    std::vector<std::uint8_t> resultBytes;
};

class LabelsToolLayouts : public LabelsTool, public testing::WithParamInterface<Layout>
{
};

// Each label names its very frames, also where a microsecond is longer than a frame.
TEST_P(LabelsToolLayouts, RevertingEveryLabelGivesBackTheSource)
{
    RunJob(GetParam());
    const auto revert = Run({"-q", "--revert", labels, source, result});
    ASSERT_EQ(revert.exitCode, 0) << revert.err;
    EXPECT_EQ(ReadFile(result), sourceBytes);
}

INSTANTIATE_TEST_SUITE_P(Formats,
                         LabelsToolLayouts,
                         testing::Values(Layout{"Stereo16", 2, 16, 44100},
                                         Layout{"Mono24", 1, 24, 96000},
                                         Layout{"SuperAudioRate", 2, 16, 2822400},
                                         Layout{"SuperAudioRateMono24", 1, 24, 2822400}),
                         [](const auto& info) { return std::string(info.param.name); });

class MonoLabels : public LabelsTool, public testing::WithParamInterface<std::uint16_t>
{
};

// A file of one channel has no right channel: a label of it is refused before anything is
// written, whatever the other lines say.
TEST_P(MonoLabels, RightChannelIsRefusedAndTheResultUntouched)
{
    RunJob({"Mono", 1, GetParam(), 44100});
    const std::string text = Text(ReadFile(labels)) + "0.100000\t0.100100\tpass 1 right\n";
    WriteFile(labels, std::vector<std::uint8_t>(text.begin(), text.end()));
    const auto lines = std::count(text.begin(), text.end(), '\n');
    const auto revert = Run({"--revert", labels, source, result});
    EXPECT_EQ(revert.exitCode, 1);
    EXPECT_EQ(revert.err,
              "tamrel-cli: the labels file \"" + labels + "\", line " + std::to_string(lines) +
                  ": the recording has one channel (mono), so it has no right channel\n");
    EXPECT_EQ(ReadFile(result), resultBytes);
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{
                  "child.err", "child.out", "labels.txt", "result.wav", "source.wav"}));
}

INSTANTIATE_TEST_SUITE_P(Widths, MonoLabels, testing::Values(16, 24));

} // namespace
