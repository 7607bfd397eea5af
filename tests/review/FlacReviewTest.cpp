// SPDX-License-Identifier: GPL-3.0-or-later
// The review's reading and take-back on FLAC files: a FLAC file reads, at any frame and in any
// order, as the WAV file of its samples would; a take-back on a FLAC result gives the FLAC file
// of the samples a take-back on the WAV result gives, with its tags; a FLAC file that does not
// state its length is not readable.
#include "review/LineRepair.h"
#include "review/TakeBack.h"
#include "review/WavAudio.h"
#include "tests/engine/EngineFixtures.h"
#include "tests/flac/FlacFixtures.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using flac_testing::Samples;
using review::Repair;
using review::TakeBackResult;
using review::WavAudio;
using testing_support::ReadFile;
using testing_support::WriteFile;

constexpr std::size_t kFrames = 50000;
constexpr std::uint32_t kRate = 44100;

std::vector<std::uint8_t> WavOf(unsigned channels, unsigned bits, const Samples& samples)
{
    return testing_support::WavBuilder()
        .Riff()
        .Format(1,
                static_cast<std::uint16_t>(channels),
                kRate,
                static_cast<std::uint16_t>(channels * bits / 8),
                static_cast<std::uint16_t>(bits))
        .SampleData(samples, bits / 8)
        .Bytes();
}

const flac::Tags kTags{{"TITLE=Take 2"}, {flac::Picture{3, "image/jpeg", "", 1, 1, 24, 0, {9}}}};

class FlacReview : public testing::TestWithParam<unsigned> // bits; channels are 2
{
protected:
    void Write(const std::string& name, const Samples& samples, const flac::Tags& tags = {})
    {
        WriteFile(dir.Path(name + ".wav"), WavOf(2, GetParam(), samples));
        WriteFile(dir.Path(name + ".flac"),
                  flac_testing::AsUint8(
                      flac_testing::Encode({2, GetParam(), kRate, kFrames}, samples, tags)));
    }

    engine_test::TempDir dir;
};

TEST_P(FlacReview, AFlacFileReadsAsTheWavFileOfItsSamples)
{
    Write("a", flac_testing::Signal(2, GetParam(), kFrames));
    auto wav = WavAudio::Open(dir.Path("a.wav"));
    auto flacAudio = WavAudio::Open(dir.Path("a.flac"));
    ASSERT_TRUE(wav && flacAudio);
    EXPECT_EQ(flacAudio->Format().sampleRate, wav->Format().sampleRate);
    EXPECT_EQ(flacAudio->Format().blockAlign, wav->Format().blockAlign);
    EXPECT_EQ(flacAudio->FrameCount(), wav->FrameCount());
    EXPECT_EQ(flacAudio->FlacTags() != nullptr, true);
    EXPECT_EQ(wav->FlacTags(), nullptr);
    // Backwards, forwards, across FLAC frames, up to and past the end.
    for (const auto& [first, count] : std::vector<std::pair<std::uint64_t, std::size_t>>{
             {30000, 5000}, {0, 1}, {1, 9000}, {9001, 4096}, {49990, 100}, {50000, 10}}) {
        SCOPED_TRACE(first);
        const std::size_t bytes = count * wav->Format().blockAlign;
        std::vector<std::uint8_t> a(bytes);
        std::vector<std::uint8_t> b(bytes);
        const std::size_t got = wav->ReadBytes(first, count, a.data());
        ASSERT_EQ(flacAudio->ReadBytes(first, count, b.data()), got);
        EXPECT_EQ(a, b);
        const auto frames = flacAudio->Read(first, count);
        ASSERT_EQ(frames.size(), got);
        if (got > 0) {
            EXPECT_EQ(frames.back().right, wav->Read(first + got - 1, 1).at(0).right);
        }
    }
}

TEST_P(FlacReview, ATakeBackOnAFlacResultGivesTheWavTakeBacksSamplesAndKeepsItsTags)
{
    const Samples source = flac_testing::Signal(2, GetParam(), kFrames, 1);
    const Samples result = flac_testing::Signal(2, GetParam(), kFrames, 2);
    Write("source", source);
    Write("result", result, kTags);
    const std::vector<Repair> spans{{.first = 1, .last = 10, .channel = 1},
                                    {.first = 4000, .last = 20000, .channel = 2},
                                    {.first = 49990, .last = 50000, .channel = 1}};
    for (const char* sourceName : {"source.wav", "source.flac"}) {
        SCOPED_TRACE(sourceName);
        Write("result", result, kTags);
        ASSERT_EQ(
            review::TakeBack(dir.Path(sourceName), dir.Path("result.wav"), review::SpanSet(spans)),
            TakeBackResult::Saved);
        ASSERT_EQ(
            review::TakeBack(dir.Path(sourceName), dir.Path("result.flac"), review::SpanSet(spans)),
            TakeBackResult::Saved);
        const flac_testing::Decoded decoded =
            flac_testing::DecodeAll(flac_testing::AsBytes(ReadFile(dir.Path("result.flac"))));
        ASSERT_FALSE(decoded.fault) << decoded.fault->reason;
        const Samples expected =
            testing_support::SamplesOf(ReadFile(dir.Path("result.wav")), 44, GetParam() / 8);
        EXPECT_NE(expected, result);
        EXPECT_EQ(decoded.samples, expected);
        EXPECT_EQ(decoded.tags, kTags);
        EXPECT_EQ(decoded.format->totalFrames, kFrames);
    }
}

// Spans redrawn from a FLAC source into a target of either kind hold what the same redrawing
// of the WAV source writes.
TEST_P(FlacReview, RedrawnSpansOfAFlacSourceAreThoseOfTheWavSource)
{
    Write("source", flac_testing::Signal(2, GetParam(), kFrames), kTags);
    const std::vector<Repair> spans{{.first = 100, .last = 180, .channel = 2},
                                    {.first = 30000, .last = 30010, .channel = 1}};
    ASSERT_EQ(review::RedrawSpans(dir.Path("source.wav"), dir.Path("wav.wav"), spans),
              review::RedrawResult::Written);
    const Samples expected =
        testing_support::SamplesOf(ReadFile(dir.Path("wav.wav")), 44, GetParam() / 8);
    for (const char* target : {"flac.flac", "flac.wav"}) {
        SCOPED_TRACE(target);
        ASSERT_EQ(review::RedrawSpans(dir.Path("source.flac"), dir.Path(target), spans),
                  review::RedrawResult::Written);
    }
    const auto decoded =
        flac_testing::DecodeAll(flac_testing::AsBytes(ReadFile(dir.Path("flac.flac"))));
    ASSERT_FALSE(decoded.fault);
    EXPECT_EQ(decoded.samples, expected);
    EXPECT_EQ(decoded.tags, kTags);
    EXPECT_EQ(ReadFile(dir.Path("flac.wav")), ReadFile(dir.Path("wav.wav")));
}

INSTANTIATE_TEST_SUITE_P(Bits, FlacReview, testing::Values(16u, 24u));

// Its length is what the review moves in: a FLAC file that does not state it is refused, and
// so is one whose metadata is damaged.
TEST(FlacReviewRefusal, AFileOfUnstatedLengthOrDamagedMetadataIsNotReadable)
{
    engine_test::TempDir dir;
    auto file = flac_testing::Encode({2, 16, kRate, 1000}, flac_testing::Signal(2, 16, 1000));
    auto unstated = file;
    // The lowest 36 bits of the big-endian word at byte 18 of STREAMINFO hold the length.
    ASSERT_GT(unstated.size(), 26u);
    unstated.at(18 + 3) &= std::byte{0xF0};
    std::fill_n(unstated.begin() + 18 + 4, 4, std::byte{0});
    auto damaged = file;
    damaged.resize(30);
    for (const auto& [name, bytes] :
         {std::pair{"unstated.flac", unstated}, {"cut.flac", damaged}}) {
        SCOPED_TRACE(name);
        WriteFile(dir.Path(name), flac_testing::AsUint8(bytes));
        WavAudio::OpenError why = WavAudio::OpenError::CannotOpen;
        EXPECT_EQ(WavAudio::Open(dir.Path(name), &why), nullptr);
        EXPECT_EQ(why, WavAudio::OpenError::FormatNotReadable);
    }
}

} // namespace
