// SPDX-License-Identifier: GPL-3.0-or-later
// The ds64 chunk of RF64 and BW64 files: its layout byte for byte, and what a parse refuses.
#include "wave/Ds64Chunk.h"

#include <gtest/gtest.h>

namespace {

const wave::Ds64 kLarge = {0x1'2345'6789ull,
                           0x1'0000'0010ull,
                           0x4000'0004ull,
                           {{{'b', 'i', 'g', '1'}, 0x2'0000'0001ull}, {{'J', 'U', 'N', 'K'}, 7}}};

TEST(Ds64Chunk, IsLaidOutInLittleEndianHalvesLowFirst)
{
    const std::vector<std::uint8_t> bytes = wave::Ds64ChunkBytes({0x1'0000'0002ull, 3, 4, {}});
    const std::vector<std::uint8_t> expected = {
        'd', 's', '6', '4', 28, 0, 0, 0, // header: 28 bytes of data
        2,   0,   0,   0,   1,  0, 0, 0, // RIFF size
        3,   0,   0,   0,   0,  0, 0, 0, // data size
        4,   0,   0,   0,   0,  0, 0, 0, // sample count
        0,   0,   0,   0,                // table length
    };
    EXPECT_EQ(bytes, expected);
}

TEST(Ds64Chunk, ParsesWhatIsWritten)
{
    const std::vector<std::uint8_t> bytes = wave::Ds64ChunkBytes(kLarge);
    ASSERT_EQ(bytes.size(), 8 + 28 + 2 * 12u);
    EXPECT_EQ(wave::ParseDs64(std::span(bytes).subspan(8)), kLarge);
}

TEST(Ds64Chunk, RefusesTooFewBytesAndIgnoresMore)
{
    std::vector<std::uint8_t> bytes = wave::Ds64ChunkBytes(kLarge);
    const std::span<const std::uint8_t> data = std::span(bytes).subspan(8);
    EXPECT_FALSE(wave::ParseDs64(data.first(27)));
    // The table announces two entries; one and a half are there.
    EXPECT_FALSE(wave::ParseDs64(data.first(28 + 12 + 6)));
    bytes.insert(bytes.end(), {1, 2, 3, 4, 5});
    EXPECT_EQ(wave::ParseDs64(std::span(bytes).subspan(8)), kLarge);
}

TEST(Ds64Chunk, GivesTheSizeOfDataAndOfTheChunksItLists)
{
    EXPECT_EQ(kLarge.SizeOf({'d', 'a', 't', 'a'}), 0x1'0000'0010ull);
    EXPECT_EQ(kLarge.SizeOf({'b', 'i', 'g', '1'}), 0x2'0000'0001ull);
    EXPECT_EQ(kLarge.SizeOf({'f', 'm', 't', ' '}), std::nullopt);
}

} // namespace
