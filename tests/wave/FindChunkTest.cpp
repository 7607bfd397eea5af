#include "tests/support/WavBuilder.h"
#include "wave/Wave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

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
    wave::FindChunk(*stream, c.id);
    EXPECT_EQ(!stream->Eof(), c.found);
    if (c.found) {
        EXPECT_EQ(static_cast<std::int64_t>(stream->Position()), c.dataOffset);
    }
}

const Frames kTwo = {{1, 2}, {3, 4}};

INSTANTIATE_TEST_SUITE_P(
    Wave,
    FindChunkCases,
    testing::Values(
        FindCase{"EmptyFile", {}, "fmt ", false, 0},
        FindCase{"ShorterThanRiffHeader", {'R', 'I', 'F', 'F', 0, 0}, "fmt ", false, 0},
        FindCase{"EndsInsideFirstChunkHeader",
                 WavBuilder().Riff().Raw({'f', 'm', 't', ' ', 16}).Bytes(),
                 "fmt ",
                 false,
                 0},
        FindCase{"DataBeforeFormat",
                 WavBuilder().Riff().Data(kTwo).StereoPcm16().Bytes(),
                 "fmt ",
                 true,
                 12 + 8 + 8 + 8},
        FindCase{"OddChunkWithPadThenData",
                 WavBuilder().Riff().Chunk("odd ", {1, 2, 3}).Data(kTwo).Bytes(),
                 "data",
                 true,
                 12 + 8 + 4 + 8},
        FindCase{"SizePastTheEnd",
                 WavBuilder().Riff().ChunkHeader("big ", 1000).Data(kTwo).Bytes(),
                 "data",
                 false,
                 0},
        FindCase{"SizeFFFFFFF8SkipsPastTheEnd",
                 WavBuilder().Riff().ChunkHeader("big ", 0xFFFFFFF8u).Data(kTwo).Bytes(),
                 "data",
                 false,
                 0},
        FindCase{"SizeFFFFFFFFWithPadDoesNotWrap",
                 WavBuilder().Riff().ChunkHeader("big ", 0xFFFFFFFFu).Data(kTwo).Bytes(),
                 "data",
                 false,
                 0},
        FindCase{"TwoFormatChunksFirstWins",
                 WavBuilder().Riff().StereoPcm16(8000).StereoPcm16(44100).Bytes(),
                 "fmt ",
                 true,
                 20},
        FindCase{"LetterCaseCounts",
                 WavBuilder().Riff().Chunk("DATA", {0, 0}).Bytes(),
                 "data",
                 false,
                 0},
        FindCase{"InsideListNotFound",
                 WavBuilder().Riff().Chunk("LIST", {'d', 'a', 't', 'a', 0, 0, 0, 0}).Bytes(),
                 "data",
                 false,
                 0},
        FindCase{"HeaderEndingExactlyAtEndOfFile",
                 WavBuilder().Riff().ChunkHeader("data", 40).Bytes(),
                 "data",
                 true,
                 20}),
    [](const testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

TEST(FindChunk, ReadAfterHeaderAtEndOfFileFails)
{
    auto stream =
        platform::OpenMemoryStream(Shared(WavBuilder().Riff().ChunkHeader("data", 40).Bytes()));
    wave::FindChunk(*stream, "data");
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
    EXPECT_TRUE(format->IsProcessable());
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
    std::uint16_t tag, channels, blockAlign, bits;
    bool processable;
};

class Processable : public testing::TestWithParam<FormatCase>
{
};

TEST_P(Processable, OnlyStereoSixteenBitPcm)
{
    const FormatCase& c = GetParam();
    auto stream = platform::OpenMemoryStream(
        Shared(WavBuilder().Riff().Format(c.tag, c.channels, 44100, c.blockAlign, c.bits).Bytes()));
    const auto format = wave::ReadFormatFields(*stream);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->IsProcessable(), c.processable);
}

INSTANTIATE_TEST_SUITE_P(Wave,
                         Processable,
                         testing::Values(FormatCase{"StereoPcm16", 1, 2, 4, 16, true},
                                         FormatCase{"Mono16", 1, 1, 2, 16, false},
                                         FormatCase{"Stereo8", 1, 2, 2, 8, false},
                                         FormatCase{"Stereo24", 1, 2, 6, 24, false},
                                         FormatCase{"BlockAlignNot4", 1, 2, 8, 16, false},
                                         FormatCase{"Compressed", 3, 2, 4, 16, false}),
                         [](const testing::TestParamInfo<FormatCase>& info) {
                             return std::string(info.param.name);
                         });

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

} // namespace
