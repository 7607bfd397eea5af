// SPDX-License-Identifier: GPL-3.0-or-later
#include "MemoryStreamOf.h"
#include "tests/support/WavBuilder.h"
#include "wave/FormatChunk.h"
#include "wave/Wave.h"
#include "wave/WrittenLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

using testing_support::Frames;
using testing_support::WavBuilder;
using wave_test::MemoryStreamOf;

// Checks both directions of WAV header handling: finding a chunk in a file held in memory, and
// laying out the header bytes of a file to be written. The search tests build small files, run the
// search and judge it by the returned size, the stream position and the end-of-file flag together.
// The header tests look at fixed byte offsets and at the RIFF size, which has to agree with the
// header length and the data length.
struct FindCase
{
    // Ends up in the GoogleTest name through the lambda below the table, so it must be unique and
    // hold only letters, digits and underscores.
    const char* name;
    std::vector<std::uint8_t> file;
    const char* id;
    bool found;
    std::int64_t dataOffset; // where the stream stands when found
    std::uint32_t declared;  // the size returned when found
};

class FindChunkCases : public testing::TestWithParam<FindCase>
{
};

TEST_P(FindChunkCases, FindsOnlyTopLevelChunksByExactId)
{
    const FindCase& c = GetParam();
    auto stream = MemoryStreamOf(c.file);
    std::uint8_t junk[7];
    stream->Read(junk, sizeof junk); // a search starts again from the first chunk
    const std::optional<std::uint32_t> declared = wave::FindChunk(*stream, c.id);
    EXPECT_EQ(declared.has_value(), c.found);
    // A failed search must leave the end-of-file flag set and a successful one must leave it
    // clear, even when the header found is the last thing in the file.
    EXPECT_EQ(!stream->Eof(), c.found);
    if (c.found) {
        EXPECT_EQ(static_cast<std::int64_t>(stream->Position()), c.dataOffset);
        // Comparing the optional itself means an empty result is reported as a mismatch instead of
        // being dereferenced.
        EXPECT_EQ(declared, c.declared);
    }
}

// Two stereo frames of 16-bit samples take 8 bytes, which is the 8 of data in the offsets and
// sizes below.
const Frames kTwo = {{1, 2}, {3, 4}};

// Offsets add up from the 12-byte RIFF header and 8 bytes per chunk header: after the odd chunk, 3
// bytes and a pad make 4, so the data starts at 12 + 8 + 4 + 8 = 32. The huge sizes catch 32-bit
// sums. From offset 20, adding 0xFFFFFFF8 would wrap to 12, the same header again; 0xFFFFFFFF plus
// its pad would wrap to 0 and wrongly find the data chunk that follows.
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
    auto stream = MemoryStreamOf(WavBuilder().Riff().ChunkHeader("data", 40).Bytes());
    ASSERT_TRUE(wave::FindChunk(*stream, "data"));
    // Must hold before the read, or the last check could not show that the failed read set the
    // flag.
    ASSERT_FALSE(stream->Eof());
    std::uint8_t b = 0;
    EXPECT_EQ(stream->Read(&b, 1), 0u);
    EXPECT_TRUE(stream->Eof());
}

TEST(ReadFormatChunk, TakesSixteenBytesWhateverTheChunkSays)
{
    auto file = WavBuilder().Riff().Format(1, 2, 22050, 4, 16, 2).Data(kTwo).Bytes();
    // Offset 16 is the low byte of the size, after 12 RIFF bytes and the 4-byte id. The rate and
    // block alignment checked below lie beyond the 2 bytes claimed.
    file[16] = 2; // the "fmt " chunk claims 2 bytes
    auto stream = MemoryStreamOf(file);
    const auto chunk = wave::ReadFormatChunk(*stream);
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->fields.sampleRate, 22050u);
    EXPECT_EQ(chunk->fields.blockAlign, 4u);
    EXPECT_EQ(chunk->bytes.size(), 16u);
}

TEST(ReadFormatChunk, FileEndingInsideTheFormatBytesHasNone)
{
    auto file = WavBuilder().Riff().StereoPcm16().Bytes();
    // Leaves 10 of the 16 format bytes behind a complete chunk header, so a partial chunk must
    // give no result.
    file.resize(12 + 8 + 10);
    auto stream = MemoryStreamOf(file);
    EXPECT_FALSE(wave::ReadFormatChunk(*stream));
}

TEST(WrittenHeader, CanonicalLayout)
{
    const std::uint8_t riff[12] = {'R', 'I', 'F', 'F', 9, 9, 9, 9, 'W', 'A', 'V', 'E'};
    std::uint8_t format[16];
    for (int i = 0; i < 16; ++i) {
        // Distinct values make a shifted or swapped byte show up in the comparison.
        format[i] = static_cast<std::uint8_t>(i + 1);
    }
    const auto h = wave::WrittenHeader(riff, format, 400);
    EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RIFF");
    // 44 header bytes less the first 8, plus 400 of data; the 9s passed in the size field must be
    // replaced.
    EXPECT_EQ(wave::ReadU32(h.data() + 4), 436u);
    EXPECT_EQ(std::string(h.begin() + 8, h.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(wave::ReadU32(h.data() + 16), 16u);
    EXPECT_EQ(std::memcmp(h.data() + 20, format, 16), 0);
    EXPECT_EQ(std::string(h.begin() + 36, h.begin() + 40), "data");
    EXPECT_EQ(wave::ReadU32(h.data() + 40), 400u);
    // 0xFFFFFFF0 + 36 does not fit in 32 bits and would wrap to 20.
    EXPECT_EQ(wave::ReadU32(wave::WrittenHeader(riff, format, 0xFFFFFFF0u).data() + 4), 0xFFFFFFFFu)
        << "the RIFF size saturates rather than wrapping";
}

TEST(WrittenHeader, ExtensibleChunkAndOddData)
{
    wave::WrittenLayout layout;
    for (std::uint8_t i = 1; i <= 40; ++i) {
        layout.formatBytes.push_back(i);
    }
    const auto h = wave::WrittenHeader(layout, 9, 3);
    // 12 RIFF + 8 + 40 format + 8 data header; this leaves no room for a fact chunk.
    ASSERT_EQ(h.size(), 68u);
    EXPECT_EQ(wave::ReadU32(h.data() + 4), 60u + 9 + 1) << "the pad byte after the data counts";
    EXPECT_EQ(wave::ReadU32(h.data() + 16), 40u);
    EXPECT_TRUE(std::equal(layout.formatBytes.begin(), layout.formatBytes.end(), h.begin() + 20));
    EXPECT_EQ(std::string(h.begin() + 60, h.begin() + 64), "data");
    // The data size leaves out the pad byte that the RIFF size includes.
    EXPECT_EQ(wave::ReadU32(h.data() + 64), 9u);
}

TEST(WrittenHeader, FactChunkStatesTheFrames)
{
    wave::WrittenLayout layout;
    layout.formatBytes.assign(18, 0);
    layout.fact = true;
    const auto h = wave::WrittenHeader(layout, 800, 100);
    // The fact chunk takes 8 + 4 bytes and stands between format and data, so it starts at 12 + 8
    // + 18 = 38.
    ASSERT_EQ(h.size(), 12u + 8 + 18 + 12 + 8);
    EXPECT_EQ(std::string(h.begin() + 38, h.begin() + 42), "fact");
    EXPECT_EQ(wave::ReadU32(h.data() + 42), 4u);
    EXPECT_EQ(wave::ReadU32(h.data() + 46), 100u);
    EXPECT_EQ(std::string(h.begin() + 50, h.begin() + 54), "data");
    EXPECT_EQ(wave::ReadU32(h.data() + 54), 800u);
    EXPECT_EQ(wave::ReadU32(h.data() + 4), h.size() - 8 + 800);
}

} // namespace
