// SPDX-License-Identifier: GPL-3.0-or-later
// Labels files given to tamrel-cli: a job's own labels reverted at any rate it accepts and
// applied to its source with --repair, spans written by hand redrawn, and labels the recording
// cannot hold refused with the line named and nothing written.

#include "platform/FileServices.h"
#include "review/Labels.h"
#include "review/ModelFill.h"
#include "tests/engine/EngineFixtures.h"
#include "tests/review/ArProcess.h"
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
        // A mono file's one channel is "mono" in every line, a stereo file's "left" or "right".
        const std::string text = Text(ReadFile(labels));
        const auto named = [&text](const char* channel) {
            return text.find(std::string("\tpass 1 ") + channel + "\n") != std::string::npos;
        };
        if (layout.channels == 1) {
            ASSERT_TRUE(named("mono") && !named("left") && !named("right")) << text;
        } else {
            ASSERT_TRUE(named("left") && named("right") && !named("mono")) << text;
        }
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

// A one-pass job's labels, applied to its source, give the job's result byte for byte.
TEST_P(LabelsToolLayouts, RepairingWithAJobsLabelsGivesItsResult)
{
    RunJob(GetParam());
    const std::string target = dir.Path("target.wav");
    const auto repair = Run({"--repair", labels, source, target});
    ASSERT_EQ(repair.exitCode, 0) << repair.err;
    EXPECT_EQ(repair.err, "");
    EXPECT_TRUE(repair.out.starts_with("Redrew ")) << repair.out;
    EXPECT_EQ(ReadFile(target), resultBytes);
}

class MonoLabelsOfOld : public LabelsTool, public testing::WithParamInterface<Layout>
{
};

// Labels written for a mono file before its channel was named "mono" called it "left": they
// still revert to the source and repair to the job's result, byte for byte.
TEST_P(MonoLabelsOfOld, NamingTheChannelLeftStillWorks)
{
    RunJob(GetParam());
    std::string text = Text(ReadFile(labels));
    for (std::size_t at; (at = text.find("\tpass 1 mono\n")) != std::string::npos;) {
        text.replace(at, 13, "\tpass 1 left\n");
    }
    WriteFile(labels, std::vector<std::uint8_t>(text.begin(), text.end()));
    const std::string target = dir.Path("target.wav");
    const auto repair = Run({"-q", "--repair", labels, source, target});
    ASSERT_EQ(repair.exitCode, 0) << repair.err;
    EXPECT_EQ(ReadFile(target), resultBytes);
    const auto revert = Run({"-q", "--revert", labels, source, result});
    ASSERT_EQ(revert.exitCode, 0) << revert.err;
    EXPECT_EQ(ReadFile(result), sourceBytes);
}

INSTANTIATE_TEST_SUITE_P(Formats,
                         MonoLabelsOfOld,
                         testing::Values(Layout{"Mono16", 1, 16, 44100},
                                         Layout{"Mono24", 1, 24, 96000}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Formats,
                         LabelsToolLayouts,
                         testing::Values(Layout{"Stereo16", 2, 16, 44100},
                                         Layout{"Mono16", 1, 16, 44100},
                                         Layout{"Stereo24", 2, 24, 48000},
                                         Layout{"Mono24", 1, 24, 96000},
                                         Layout{"SuperAudioRate", 2, 16, 2822400},
                                         Layout{"SuperAudioRateMono24", 1, 24, 2822400}),
                         [](const auto& info) { return std::string(info.param.name); });

// The samples of a canonical file (44-byte header), each bytes wide.
std::vector<std::int32_t> Samples(const std::vector<std::uint8_t>& file, unsigned bytes)
{
    std::vector<std::int32_t> samples;
    for (std::size_t at = 44; at + bytes <= file.size(); at += bytes) {
        std::uint32_t word = 0;
        for (unsigned b = 0; b < bytes; ++b) {
            word |= std::uint32_t{file[at + b]} << (8 * (4 - bytes + b));
        }
        samples.push_back(static_cast<std::int32_t>(word) >> (8 * (4 - bytes)));
    }
    return samples;
}

// Spans written by hand at both ends of the file, in both channels: each is the straight line
// from the frame before it (nothing before the first: 0) to its own last frame, in whole steps.
TEST_F(LabelsTool, SpansAtTheFirstAndLastFramesAreRedrawn)
{
    for (const std::uint16_t bits : {16, 24}) {
        const Layout layout{"Stereo", 2, bits, 44100};
        constexpr std::uint32_t kLast = 20000;
        sourceBytes = MusicWithClicks(layout, kLast);
        WriteFile(source, sourceBytes);
        const std::vector<review::Repair> spans{{1, 4, 1, 0},
                                                {1, 2, 2, 0},
                                                {kLast - 9, kLast, 1, 0},
                                                {kLast, kLast, 2, 0},
                                                {5000, 5040, 2, 0}};
        const std::string text = review::LabelsText(spans, 44100, 2);
        WriteFile(labels, std::vector<std::uint8_t>(text.begin(), text.end()));
        const std::string target = dir.Path("target.wav");
        const auto repair = Run({"-q", "--repair", labels, source, target});
        ASSERT_EQ(repair.exitCode, 0) << repair.err;
        EXPECT_EQ(repair.out, "");

        const unsigned bytes = bits / 8u;
        std::vector<std::int32_t> expected = Samples(sourceBytes, bytes);
        const auto at = [&](std::uint32_t frame, int channel) -> std::int32_t& {
            return expected[(frame - 1) * 2 + static_cast<std::uint32_t>(channel - 1)];
        };
        for (const review::Repair& r : spans) {
            const std::int64_t before = r.first == 1 ? 0 : at(r.first - 1, r.channel);
            const std::int64_t step = (at(r.last, r.channel) - before) / r.Length();
            for (std::uint32_t j = 1; j <= r.Length(); ++j) {
                at(r.first - 1 + j, r.channel) = static_cast<std::int32_t>(before + j * step);
            }
        }
        const auto written = ReadFile(target);
        EXPECT_TRUE(std::equal(written.begin(), written.begin() + 44, sourceBytes.begin()));
        EXPECT_EQ(Samples(written, bytes), expected) << bits << " bits";
        EXPECT_NE(written, sourceBytes);
    }
}

// With --fill=model each span is written as the model fill draws it from the source, the other
// spans left out of its fit, and one too near the file's start as the line; --fill=line is the
// default's straight line.
TEST_F(LabelsTool, FillModelWritesTheModelFill)
{
    auto samples = review_test::ArProcess(20000, 2, 8000.0);
    for (const std::size_t f : {5000u, 5003u, 12001u}) {
        samples[f * 2] += 12000;
        samples[f * 2 + 1] -= 12000;
    }
    WavBuilder().Riff().StereoPcm16().SampleData(samples, 2).WriteTo(source);
    std::vector<review::Repair> spans{{5001, 5005, 1, 0},
                                      {5001, 5005, 2, 0},
                                      {12002, 12003, 2, 0},
                                      {12002, 12003, 1, 0},
                                      {10, 14, 1, 0}};
    const std::string text = review::LabelsText(spans, 44100, 2);
    WriteFile(labels, std::vector<std::uint8_t>(text.begin(), text.end()));
    const std::string model = dir.Path("model.wav");
    const auto repair = Run({"-q", "--repair", labels, "--fill=model", source, model});
    ASSERT_EQ(repair.exitCode, 0) << repair.err;

    for (review::Repair& span : spans) {
        span.fill = review::Fill::Model;
    }
    const review::SpanSet set(spans);
    auto audio = review::WavAudio::Open(source);
    auto expected = samples;
    for (const review::Repair& span : spans) {
        const auto filled = review::FilledSamples(*audio, span, set);
        ASSERT_TRUE(filled);
        for (std::uint32_t f = span.first; f <= span.last; ++f) {
            expected[(f - 1) * 2 + static_cast<std::uint32_t>(span.channel - 1)] =
                (*filled)[f - span.first];
        }
    }
    EXPECT_EQ(Samples(ReadFile(model), 2), expected);
    EXPECT_TRUE(review::WhyNoModel(spans.back(), set, 20000, 44100));
    EXPECT_FALSE(review::WhyNoModel(spans.front(), set, 20000, 44100));

    const std::string line = dir.Path("line.wav");
    const std::string plain = dir.Path("plain.wav");
    ASSERT_EQ(Run({"-q", "--repair", labels, "--fill", "line", source, line}).exitCode, 0);
    ASSERT_EQ(Run({"-q", "--repair", labels, source, plain}).exitCode, 0);
    EXPECT_EQ(ReadFile(line), ReadFile(plain));
    EXPECT_NE(ReadFile(line), ReadFile(model));
}

// --fill knows two fills, and --revert, which draws nothing, refuses it.
TEST_F(LabelsTool, FillIsRefusedWithRevertOrWithAnUnknownFill)
{
    WriteFile(source, MusicWithClicks({"Stereo", 2, 16, 44100}, 3000));
    WriteFile(labels, {});
    const std::string target = dir.Path("target.wav");
    const auto unknown = Run({"--repair", labels, "--fill=spline", source, target});
    EXPECT_EQ(unknown.exitCode, 64);
    EXPECT_TRUE(unknown.err.starts_with(
        "tamrel-cli: option --fill takes 'model' or 'line', not 'spline'\n"))
        << unknown.err;
    const auto job = Run({"--fill", "spline", source, target});
    EXPECT_EQ(job.exitCode, 64);
    EXPECT_TRUE(
        job.err.starts_with("tamrel-cli: option --fill takes 'model' or 'line', not 'spline'\n"))
        << job.err;
    const auto revert = Run({"--revert", labels, "--fill=model", source, target});
    EXPECT_EQ(revert.exitCode, 64);
    EXPECT_TRUE(revert.err.starts_with("tamrel-cli: option --fill has no use with --revert, "
                                       "which runs no job and takes only -q\n"))
        << revert.err;
    EXPECT_FALSE(platform::Files().FileSize(target).has_value());
}

// --repair runs no job: an option for one, or --revert beside it, is a usage error.
TEST_F(LabelsTool, RepairTakesNoJobOption)
{
    sourceBytes = MusicWithClicks({"Stereo", 2, 16, 44100}, 3000);
    WriteFile(source, sourceBytes);
    WriteFile(labels, {});
    const std::string target = dir.Path("target.wav");
    const auto withPasses = Run({"--repair", labels, "-n", "2", source, target});
    EXPECT_EQ(withPasses.exitCode, 64);
    EXPECT_TRUE(withPasses.err.starts_with(
        "tamrel-cli: option -n has no use with --repair, which runs no job and takes only -q "
        "and --fill\n"))
        << withPasses.err;
    const auto withRevert = Run({"--repair", labels, "--revert", labels, source, target});
    EXPECT_EQ(withRevert.exitCode, 64);
    EXPECT_TRUE(
        withRevert.err.starts_with("tamrel-cli: --revert and --repair can't be used together\n"))
        << withRevert.err;
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{"child.err", "child.out", "labels.txt", "source.wav"}));
}

struct BadLabels
{
    const char* name;
    std::string text;
    std::string why; // after "tamrel-cli: the labels file "LABELS", "
};

class RepairRefuses : public LabelsTool, public testing::WithParamInterface<BadLabels>
{
};

// Labels that cannot all be applied write nothing: the target stays as it was, nothing is left
// beside it, and the line at fault is named.
TEST_P(RepairRefuses, NamesTheLineAndLeavesTheTarget)
{
    sourceBytes = MusicWithClicks({"Stereo", 2, 16, 44100}, 30000);
    WriteFile(source, sourceBytes);
    const std::string target = dir.Path("target.wav");
    const std::vector<std::uint8_t> before{'k', 'e', 'e', 'p'};
    WriteFile(target, before);
    WriteFile(labels, std::vector<std::uint8_t>(GetParam().text.begin(), GetParam().text.end()));
    const auto repair = Run({"--repair", labels, source, target});
    EXPECT_EQ(repair.exitCode, 1);
    EXPECT_EQ(repair.out, "");
    EXPECT_EQ(repair.err,
              "tamrel-cli: the labels file \"" + labels + "\", " + GetParam().why + "\n");
    EXPECT_EQ(ReadFile(target), before);
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{
                  "child.err", "child.out", "labels.txt", "source.wav", "target.wav"}));
}

INSTANTIATE_TEST_SUITE_P(
    Labels,
    RepairRefuses,
    testing::Values(BadLabels{"PastTheEnd",
                              "0.100000\t0.100500\tpass 1 left\n0.680000\t0.680400\tpass 1 right\n",
                              "line 2: the span reaches past the end of the recording"},
                    BadLabels{"GarbageLine",
                              "0.100000\t0.100500\tpass 1 left\n\nclick here\n",
                              "line 3: expected start, end and label separated by tabs"},
                    BadLabels{"MonoOfAStereoFile",
                              "0.100000\t0.100500\tpass 1 left\n0.200000\t0.200500\tmanual mono\n",
                              "line 2: the recording has two channels (stereo), so the label "
                              "must name left or right, not mono"}),
    [](const auto& info) { return std::string(info.param.name); });

class MonoLabels : public LabelsTool, public testing::WithParamInterface<std::uint16_t>
{
};

// A file of one channel has no right channel: a label of it is refused before anything is
// written, whatever the other lines say, by --revert and --repair alike.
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
    const auto repair = Run({"--repair", labels, source, dir.Path("target.wav")});
    EXPECT_EQ(repair.exitCode, 1);
    EXPECT_EQ(repair.err, revert.err);
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{
                  "child.err", "child.out", "labels.txt", "result.wav", "source.wav"}));
}

INSTANTIATE_TEST_SUITE_P(Widths, MonoLabels, testing::Values(16, 24));

} // namespace
