// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/WavAudio.h"

#include "tests/engine/EngineFixtures.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

namespace {

using review::WavAudio;
using testing_support::Frames;
using testing_support::WavBuilder;

// Opens WAV files of several layouts and checks which frames come back, or for what reason a file
// is refused. The parameters carry complete file contents, which the tests write to a temporary
// directory and open from there. Samples gives frames values that follow from their index, left
// rising by 7 from -32768 and right falling by 3 from 32767, so a frame read from the wrong place
// is noticed.
Frames Samples(std::size_t count)
{
    Frames frames(count);
    for (std::size_t i = 0; i < count; ++i) {
        frames[i] = {static_cast<std::int16_t>(i * 7 - 32768),
                     static_cast<std::int16_t>(32767 - i * 3)};
    }
    return frames;
}

// The test takes the rate as 22050 and the samples as those of Samples(1000), so a new layout has
// to be built from both.
struct Layout
{
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::uint64_t frames; // whole frames the file really holds
};

class WavAudioLayouts : public testing::TestWithParam<Layout>
{
};

// Every frame the file holds reads back as written, scaled to -1 .. 1, wherever the data
// begins and however its size is stated; reads past the end come up short.
TEST_P(WavAudioLayouts, ReadsTheFramesTheFileHolds)
{
    const Layout& layout = GetParam();
    engine_test::TempDir dir;
    testing_support::WriteFile(dir.Path("a.wav"), layout.bytes);
    auto audio = WavAudio::Open(dir.Path("a.wav"));
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->FrameCount(), layout.frames);
    EXPECT_EQ(audio->SampleRate(), 22050u);
    const Frames samples = Samples(1000);
    // Out of order on purpose: the end first, then the start, then the middle.
    for (const std::uint64_t first : {layout.frames - 10, std::uint64_t{0}, std::uint64_t{333}}) {
        const auto frames = audio->Read(first, 20);
        // With 1000 frames, a read of 20 from frame 990 gives 10; the other two starting points
        // give the full 20.
        ASSERT_EQ(frames.size(), std::min<std::uint64_t>(20, layout.frames - first));
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // Exact comparison is sound here: a 16-bit value fits a float, and dividing by a power
            // of two loses nothing.
            EXPECT_EQ(frames[i].left, samples[first + i].first / 32768.0f);
            EXPECT_EQ(frames[i].right, samples[first + i].second / 32768.0f);
        }
    }
    EXPECT_TRUE(audio->Read(layout.frames, 5).empty());
}

// The cut must not be larger than the file, or the unsigned subtraction wraps round.
std::vector<std::uint8_t> Truncated(std::vector<std::uint8_t> bytes, std::size_t cut)
{
    bytes.resize(bytes.size() - cut);
    return bytes;
}

// A frame takes 4 bytes, so 1000 frames are 4000. Cutting 6 leaves 3994, which is 998 whole frames
// and 2 spare bytes, although the header still states the full size. A stated size of 3999 gives
// 999 frames, with the last 3 bytes not counted.
INSTANTIATE_TEST_SUITE_P(
    Files,
    WavAudioLayouts,
    testing::Values(
        Layout{"Canonical", testing_support::CanonicalWav(Samples(1000), 22050), 1000},
        Layout{"ChunksBeforeTheData",
               WavBuilder()
                   .Riff()
                   .Chunk("LIST", {1, 2, 3})
                   .StereoPcm16(22050)
                   .Chunk("fact", {0, 0, 0, 0})
                   .Data(Samples(1000))
                   .Bytes(),
               1000},
        Layout{"LongerFormatChunk",
               WavBuilder().Riff().Format(1, 2, 22050, 4, 16, 2).Data(Samples(1000)).Bytes(),
               1000},
        Layout{"DataEndsEarly",
               Truncated(testing_support::CanonicalWav(Samples(1000), 22050), 6),
               998},
        Layout{"OddStatedSize",
               WavBuilder().Riff().StereoPcm16(22050).Data(Samples(1000), 3999).Bytes(),
               999}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refused
{
    const char* name;
    std::vector<std::uint8_t> bytes;
    WavAudio::OpenError error;
};

class WavAudioRefuses : public testing::TestWithParam<Refused>
{
};

TEST_P(WavAudioRefuses, FilesItCannotRead)
{
    engine_test::TempDir dir;
    testing_support::WriteFile(dir.Path("a.wav"), GetParam().bytes);
    // Given a defined value first, so that the comparison below is valid even if the call were to
    // leave it untouched.
    WavAudio::OpenError why{};
    EXPECT_FALSE(WavAudio::Open(dir.Path("a.wav"), &why));
    EXPECT_EQ(why, GetParam().error);
}

// A wrong leading tag and a missing data chunk both count as not being a WAV file; the other two
// are well-formed files whose sample format is not supported.
INSTANTIATE_TEST_SUITE_P(
    Files,
    WavAudioRefuses,
    testing::Values(
        Refused{"NotRiff",
                WavBuilder().Riff("RIFX").StereoPcm16().Data(Samples(10)).Bytes(),
                WavAudio::OpenError::NotWave},
        Refused{"NoData", WavBuilder().Riff().StereoPcm16().Bytes(), WavAudio::OpenError::NotWave},
        Refused{"EightBit",
                WavBuilder().Riff().Format(1, 2, 44100, 2, 8).Data(Samples(10)).Bytes(),
                WavAudio::OpenError::FormatNotReadable},
        Refused{"ExtensibleHalfFloat",
                WavBuilder().Riff().Extensible(2, 44100, 16, 0, 3).Data(Samples(10)).Bytes(),
                WavAudio::OpenError::FormatNotReadable}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WavAudio, AMissingFileCannotBeOpened)
{
    WavAudio::OpenError why{};
    EXPECT_FALSE(WavAudio::Open("/nonexistent/a.wav", &why));
    EXPECT_EQ(why, WavAudio::OpenError::CannotOpen);
}

} // namespace
