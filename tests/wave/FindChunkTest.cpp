// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/WavBuilder.h"
#include "wave/FormatChunk.h"
#include "wave/Wave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

using testing_support::Frames;
using testing_support::WavBuilder;

struct FindCase
{
    const char* name;
    std::vector<std::uint8_t> file;
    const char* id;
    bool found;
    std::int64_t dataOffset; // where the stream stands when found
    std::uint32_t declared;  // the size returned when found
};

std::shared_ptr<std::vector<std::byte>> Shared(const std::vector<std::uint8_t>& bytes)
{
    auto out = std::make_shared<std::vector<std::byte>>(bytes.size());
    std::transform(
        bytes.begin(), bytes.end(), out->begin(), [](std::uint8_t b) { return std::byte{b}; });
    return out;
}

class FindChunkCases : public testing::TestWithParam<FindCase>
{
};

TEST_P(FindChunkCases, FindsOnlyTopLevelChunksByExactId)
{
    const FindCase& c = GetParam();
    auto stream = platform::OpenMemoryStream(Shared(c.file));
    std::uint8_t junk[7];
    stream->Read(junk, sizeof junk); // a search starts again from the first chunk
    const std::optional<std::uint32_t> declared = wave::FindChunk(*stream, c.id);
    EXPECT_EQ(declared.has_value(), c.found);
    EXPECT_EQ(!stream->Eof(), c.found);
    if (c.found) {
        EXPECT_EQ(static_cast<std::int64_t>(stream->Position()), c.dataOffset);
        EXPECT_EQ(declared, c.declared);
    }
}

const Frames kTwo = {{1, 2}, {3, 4}};

INSTANTIATE_TEST_SUITE_P(
    Wave,
    FindChunkCases,
    testing::Values(
        FindCase{"EmptyFile", {}, "fmt ", false, 0, 0},
        FindCase{"ShorterThanRiffHeader", {'R', 'I', 'F', 'F', 0, 0}, "fmt ", false, 0, 0},
        FindCase{"EndsInsideFirstChunkHeader",
                 WavBuilder().Riff().Raw({'f', 'm', 't', ' ', 16}).Bytes(),
                 "fmt ",
                 false,
                 0,
                 0},
        FindCase{"DataBeforeFormat",
                 WavBuilder().Riff().Data(kTwo).StereoPcm16().Bytes(),
                 "fmt ",
                 true,
                 12 + 8 + 8 + 8,
                 16},
        FindCase{"OddChunkWithPadThenData",
                 WavBuilder().Riff().Chunk("odd ", {1, 2, 3}).Data(kTwo).Bytes(),
                 "data",
                 true,
                 12 + 8 + 4 + 8,
                 8},
        FindCase{"SizePastTheEnd",
                 WavBuilder().Riff().ChunkHeader("big ", 1000).Data(kTwo).Bytes(),
                 "data",
                 false,
                 0,
                 0},
        FindCase{"SizeFFFFFFF8SkipsPastTheEnd",
                 WavBuilder().Riff().ChunkHeader("big ", 0xFFFFFFF8u).Data(kTwo).Bytes(),
                 "data",
                 false,
                 0,
                 0},
        FindCase{"SizeFFFFFFFFWithPadDoesNotWrap",
                 WavBuilder().Riff().ChunkHeader("big ", 0xFFFFFFFFu).Data(kTwo).Bytes(),
                 "data",
                 false,
                 0,
                 0},
        FindCase{"TwoFormatChunksFirstWins",
                 WavBuilder().Riff().StereoPcm16(8000).StereoPcm16(44100).Bytes(),
                 "fmt ",
                 true,
                 20,
                 16},
        FindCase{"LetterCaseCounts",
                 WavBuilder().Riff().Chunk("DATA", {0, 0}).Bytes(),
                 "data",
                 false,
                 0,
                 0},
        FindCase{"InsideListNotFound",
                 WavBuilder().Riff().Chunk("LIST", {'d', 'a', 't', 'a', 0, 0, 0, 0}).Bytes(),
                 "data",
                 false,
                 0,
                 0},
        FindCase{"HeaderEndingExactlyAtEndOfFile",
                 WavBuilder().Riff().ChunkHeader("data", 40).Bytes(),
                 "data",
                 true,
                 20,
                 40}),
    [](const testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

TEST(FindChunk, ReadAfterHeaderAtEndOfFileFails)
{
    auto stream =
        platform::OpenMemoryStream(Shared(WavBuilder().Riff().ChunkHeader("data", 40).Bytes()));
    ASSERT_TRUE(wave::FindChunk(*stream, "data"));
    ASSERT_FALSE(stream->Eof());
    std::uint8_t b = 0;
    EXPECT_EQ(stream->Read(&b, 1), 0u);
    EXPECT_TRUE(stream->Eof());
}

TEST(ReadFormatFields, TakesSixteenBytesWhateverTheChunkSays)
{
    auto file = WavBuilder().Riff().Format(1, 2, 22050, 4, 16, 2).Data(kTwo).Bytes();
    file[16] = 2; // the "fmt " chunk claims 2 bytes
    auto stream = platform::OpenMemoryStream(Shared(file));
    const auto format = wave::ReadFormatFields(*stream);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->sampleRate, 22050u);
    EXPECT_EQ(format->blockAlign, 4u);
}

TEST(ReadFormatFields, FileEndingInsideTheFormatBytesHasNone)
{
    auto file = WavBuilder().Riff().StereoPcm16().Bytes();
    file.resize(12 + 8 + 10);
    auto stream = platform::OpenMemoryStream(Shared(file));
    EXPECT_FALSE(wave::ReadFormatFields(*stream));
}

struct FormatCase
{
    const char* name;
    std::vector<std::uint8_t> file;
    std::optional<wave::SampleLayout> layout; // nullopt: not processable
    std::size_t keptBytes = 16;               // of the chunk, in a written file
};

class Processable : public testing::TestWithParam<FormatCase>
{
};

TEST_P(Processable, PcmOfOneOrTwoChannelsAndSixteenOrTwentyFourBits)
{
    const FormatCase& c = GetParam();
    auto stream = platform::OpenMemoryStream(Shared(c.file));
    const auto chunk = wave::ReadFormatChunk(*stream);
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->ProcessableLayout(), c.layout);
    const std::vector<std::uint8_t> kept = chunk->WrittenBytes();
    ASSERT_EQ(kept.size(), c.keptBytes);
    std::vector<std::uint8_t> expected(c.file.begin() + 20, c.file.begin() + 20 + c.keptBytes);
    if (c.keptBytes == 40) {
        expected[16] = 22; // the extension holds what is kept of it
    }
    EXPECT_EQ(kept, expected);
}

WavBuilder Pcm(std::uint16_t channels, std::uint16_t bits, std::size_t extra = 0)
{
    return WavBuilder().Riff().Format(
        1, channels, 96000, static_cast<std::uint16_t>(channels * (bits / 8)), bits, extra);
}

INSTANTIATE_TEST_SUITE_P(
    Wave,
    Processable,
    testing::Values(
        FormatCase{"Pcm16Stereo", Pcm(2, 16).Bytes(), wave::SampleLayout{2, 2}},
        FormatCase{"Pcm16Mono", Pcm(1, 16).Bytes(), wave::SampleLayout{1, 2}},
        FormatCase{"Pcm24Stereo", Pcm(2, 24).Bytes(), wave::SampleLayout{2, 3}},
        FormatCase{"Pcm24Mono", Pcm(1, 24).Bytes(), wave::SampleLayout{1, 3}},
        FormatCase{"Pcm24WithCbSize", Pcm(2, 24, 2).Bytes(), wave::SampleLayout{2, 3}},
        FormatCase{"Extensible16Stereo",
                   WavBuilder().Riff().Extensible(2, 96000, 16).Bytes(),
                   wave::SampleLayout{2, 2},
                   40},
        FormatCase{"Extensible24Mono",
                   WavBuilder().Riff().Extensible(1, 96000, 24).Bytes(),
                   wave::SampleLayout{1, 3},
                   40},
        FormatCase{"Extensible24Stereo",
                   WavBuilder().Riff().Extensible(2, 96000, 24).Bytes(),
                   wave::SampleLayout{2, 3},
                   40},
        FormatCase{"ExtensibleLongerThanItsFields",
                   WavBuilder().Riff().Extensible(2, 96000, 24, 0, 1, 46).Bytes(),
                   wave::SampleLayout{2, 3},
                   40},
        FormatCase{"Stereo8", Pcm(2, 8).Bytes(), std::nullopt},
        FormatCase{"Stereo32", Pcm(2, 32).Bytes(), std::nullopt},
        FormatCase{"SixChannels24", Pcm(6, 24).Bytes(), std::nullopt},
        FormatCase{"BlockAlignNotTheFrame",
                   WavBuilder().Riff().Format(1, 2, 44100, 8, 16).Bytes(),
                   std::nullopt},
        FormatCase{
            "FloatingPoint", WavBuilder().Riff().Format(3, 2, 44100, 8, 32).Bytes(), std::nullopt},
        FormatCase{
            "Compressed", WavBuilder().Riff().Format(2, 2, 44100, 4, 16).Bytes(), std::nullopt},
        FormatCase{"RateZero", WavBuilder().Riff().Format(1, 2, 0, 4, 16).Bytes(), std::nullopt},
        FormatCase{"ExtensibleFloat",
                   WavBuilder().Riff().Extensible(2, 96000, 32, 0, 3).Bytes(),
                   std::nullopt,
                   40},
        FormatCase{"ExtensibleFloatOf24Bits",
                   WavBuilder().Riff().Extensible(2, 96000, 24, 0, 3).Bytes(),
                   std::nullopt,
                   40},
        FormatCase{"ExtensibleFewerValidBits",
                   WavBuilder().Riff().Extensible(2, 96000, 24, 20).Bytes(),
                   std::nullopt,
                   40},
        FormatCase{"ExtensibleWithoutItsExtension",
                   WavBuilder().Riff().Extensible(2, 96000, 16, 0, 1, 18).Bytes(),
                   std::nullopt,
                   18},
        FormatCase{"ExtensibleOfSixteenBytes",
                   WavBuilder().Riff().Extensible(2, 96000, 16, 0, 1, 16).Bytes(),
                   std::nullopt,
                   16}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(WrittenHeader, CanonicalLayout)
{
    const std::uint8_t riff[12] = {'R', 'I', 'F', 'F', 9, 9, 9, 9, 'W', 'A', 'V', 'E'};
    std::uint8_t format[16];
    for (int i = 0; i < 16; ++i) {
        format[i] = static_cast<std::uint8_t>(i + 1);
    }
    const auto h = wave::WrittenHeader(riff, format, 400);
    EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RIFF");
    EXPECT_EQ(wave::ReadU32(h.data() + 4), 436u);
    EXPECT_EQ(std::string(h.begin() + 8, h.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(wave::ReadU32(h.data() + 16), 16u);
    EXPECT_EQ(std::memcmp(h.data() + 20, format, 16), 0);
    EXPECT_EQ(std::string(h.begin() + 36, h.begin() + 40), "data");
    EXPECT_EQ(wave::ReadU32(h.data() + 40), 400u);
    EXPECT_EQ(wave::ReadU32(wave::WrittenHeader(riff, format, 0xFFFFFFF0u).data() + 4), 0xFFFFFFFFu)
        << "the RIFF size saturates rather than wrapping";
}

TEST(WrittenHeader, ExtensibleChunkAndOddData)
{
    const std::uint8_t riff[12] = {'R', 'I', 'F', 'F', 9, 9, 9, 9, 'W', 'A', 'V', 'E'};
    std::vector<std::uint8_t> format(40);
    for (std::size_t i = 0; i < format.size(); ++i) {
        format[i] = static_cast<std::uint8_t>(i + 1);
    }
    const auto h = wave::WrittenHeader(riff, format, 9);
    ASSERT_EQ(h.size(), 68u);
    EXPECT_EQ(wave::ReadU32(h.data() + 4), 60u + 9 + 1) << "the pad byte after the data counts";
    EXPECT_EQ(wave::ReadU32(h.data() + 16), 40u);
    EXPECT_TRUE(std::equal(format.begin(), format.end(), h.begin() + 20));
    EXPECT_EQ(std::string(h.begin() + 60, h.begin() + 64), "data");
    EXPECT_EQ(wave::ReadU32(h.data() + 64), 9u);
}

} // namespace
