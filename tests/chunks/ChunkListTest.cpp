// SPDX-License-Identifier: GPL-3.0-or-later
// The top-level chunks of RIFF, RF64 and BW64 files: identifiers, offsets and sizes in their
// order, the sizes of RF64 taken from its ds64 chunk, and where a file ends inside a chunk.
#include "wave/ChunkList.h"

#include "platform/FileServices.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using testing_support::WavBuilder;

// Checks the chunk list that wave::ListChunks makes of a file, mostly on files built in memory by
// WavBuilder and handed over here as a memory stream with their true size. The expected entries
// are written out with their offsets, so each test also fixes how headers, data and pad bytes add
// up. Rf64Head gives a file whose headers promise more than it holds, and the last test puts a
// really large one on disk.
std::optional<wave::ChunkList> ListOf(const std::vector<std::uint8_t>& file)
{
    auto bytes = std::make_shared<std::vector<std::byte>>(file.size());
    std::transform(file.begin(), file.end(), bytes->begin(), [](std::uint8_t b) {
        return static_cast<std::byte>(b);
    });
    auto stream = platform::OpenMemoryStream(bytes);
    return wave::ListChunks(*stream, file.size());
}

// The offset is that of the chunk's 8-byte header, while size counts the data alone, without
// header or pad byte; cut marks a chunk the file ends in.
wave::ChunkEntry Entry(const char* id, std::uint64_t offset, std::uint64_t size, bool cut = false)
{
    return {{id[0], id[1], id[2], id[3]}, offset, size, cut};
}

TEST(ChunkList, ListsEveryChunkInItsOrderWithPadBytesSkipped)
{
    const auto file = WavBuilder()
                          .Riff()
                          .Chunk("bext", std::vector<std::uint8_t>(602, 1))
                          .StereoPcm16()
                          .Chunk("iXML", std::vector<std::uint8_t>(5, 2)) // a pad byte follows
                          .SampleData(std::vector<std::int32_t>(10, 3), 2)
                          .Chunk("LIST", {'I', 'N', 'F', 'O'})
                          .Bytes();
    const auto list = ListOf(file);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->form, (std::array<char, 4>{'R', 'I', 'F', 'F'}));
    EXPECT_FALSE(list->ds64);
    // Each offset is the one before plus 8 plus the size, rounded up to even: iXML at 646 ends at
    // 646 + 8 + 5 = 659, so data starts at 660.
    EXPECT_EQ(list->chunks,
              (std::vector<wave::ChunkEntry>{Entry("bext", 12, 602),
                                             Entry("fmt ", 622, 16),
                                             Entry("iXML", 646, 5),
                                             Entry("data", 660, 20),
                                             Entry("LIST", 688, 4)}));
}

TEST(ChunkList, EndsWithTheChunkTheFileEndsIn)
{
    auto file =
        WavBuilder().Riff().StereoPcm16().SampleData(std::vector<std::int32_t>(100, 0), 2).Bytes();
    // Leaves 190 of the 200 data bytes; the entry must still give the stated 200 and be marked as
    // cut.
    file.resize(file.size() - 10);
    const auto list = ListOf(file);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->chunks,
              (std::vector<wave::ChunkEntry>{Entry("fmt ", 12, 16), Entry("data", 36, 200, true)}));
}

// An RF64 file of more than 4 GiB of data, as its headers say; only its first bytes are there.
std::vector<std::uint8_t> Rf64Head(const char* form)
{
    // The third field is the sample count: 0x1'4000'0000 bytes at 4 bytes a frame are 0x5000'0000.
    // The one table entry makes the chunk's data 28 + 12 = 40 bytes long.
    wave::Ds64 ds64{0x1'4000'0100ull,
                    0x1'4000'0000ull,
                    0x5000'0000ull,
                    {{{'b', 'i', 'g', '1'}, 0x1'0000'0000ull}}};
    // The RIFF and data headers hold only the marker kSizeInDs64, so the real sizes can come from
    // nowhere but ds64.
    return WavBuilder()
        .Riff(form)
        .RiffSize(wave::kSizeInDs64)
        .Raw(wave::Ds64ChunkBytes(ds64))
        .StereoPcm16()
        .ChunkHeader("data", wave::kSizeInDs64)
        .Raw(std::vector<std::uint8_t>(64, 0))
        .Bytes();
}

TEST(ChunkList, TakesRf64AndBw64SizesFromTheDs64Chunk)
{
    for (const char* form : {"RF64", "BW64"}) {
        const auto list = ListOf(Rf64Head(form));
        ASSERT_TRUE(list) << form;
        ASSERT_TRUE(list->ds64);
        EXPECT_EQ(list->ds64->dataSize, 0x1'4000'0000ull);
        // fmt stands at 12 + 8 + 40 = 60 and data at 60 + 8 + 16 = 84. Data is cut, since 64 bytes
        // follow its header.
        EXPECT_EQ(list->chunks,
                  (std::vector<wave::ChunkEntry>{Entry("ds64", 12, 40),
                                                 Entry("fmt ", 60, 16),
                                                 Entry("data", 84, 0x1'4000'0000ull, true)}))
            << form;
    }
}

TEST(ChunkList, RefusesWhatIsNoWaveFileOrHasNoDs64First)
{
    // In turn: another form type, another byte order's identifier, a file ending inside the
    // 12-byte header, and RF64 whose first chunk is not ds64.
    EXPECT_FALSE(ListOf(WavBuilder().Riff("RIFF", "AVI ").StereoPcm16().Bytes()));
    EXPECT_FALSE(ListOf(WavBuilder().Riff("RIFX").StereoPcm16().Bytes()));
    EXPECT_FALSE(ListOf({'R', 'I', 'F', 'F', 0, 0}));
    EXPECT_FALSE(ListOf(WavBuilder().Riff("RF64").StereoPcm16().Bytes()));
    // A ds64 chunk too short for its fixed fields.
    EXPECT_FALSE(
        ListOf(WavBuilder().Riff("RF64").Chunk("ds64", std::vector<std::uint8_t>(20)).Bytes()));
}

// A sparse file: the sizes really are past 4 GiB, and the data chunk is whole.
TEST(ChunkList, ReadsPastFourGibibytesOfASparseFile)
{
    // The process id keeps test runs at the same time from sharing a file.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("tamrel-rf64-" + std::to_string(::getpid()) + ".wav");
    const std::uint64_t dataSize = 0x1'4000'0000ull;
    auto head = WavBuilder()
                    .Riff("RF64")
                    .RiffSize(wave::kSizeInDs64)
                    .Raw(wave::Ds64ChunkBytes({0, dataSize, dataSize / 4, {}}))
                    .StereoPcm16()
                    .ChunkHeader("data", wave::kSizeInDs64)
                    .Bytes();
    // 12 bytes of RIFF header, 36 of ds64, 24 of fmt and the 8 of the data header: 80.
    const std::uint64_t dataAt = head.size();
    const std::vector<std::uint8_t> tail = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
    {
        // The scope closes the file, so the head is written out before the file is resized.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(head.data()),
                  static_cast<std::streamsize>(head.size()));
    }
    std::error_code error;
    // Grows the file to 5 GiB past the head; the new part reads as zeros.
    std::filesystem::resize_file(path, dataAt + dataSize, error);
    if (error) {
        // GTEST_SKIP returns from the test, so the file has to go first.
        std::filesystem::remove(path);
        GTEST_SKIP() << "no sparse file of this size here: " << error.message();
    }
    {
        // Opening for input as well keeps the contents; for output alone, the file would be
        // emptied.
        std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(static_cast<std::streamoff>(dataAt + dataSize));
        out.write(reinterpret_cast<const char*>(tail.data()),
                  static_cast<std::streamsize>(tail.size()));
    }
    auto stream = platform::Files().OpenRead(path.string());
    ASSERT_TRUE(stream);
    const auto list = wave::ListChunks(*stream, dataAt + dataSize + tail.size());
    // Removed ahead of the checks, because a failing ASSERT_TRUE returns and would leave the file
    // behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->chunks,
              (std::vector<wave::ChunkEntry>{Entry("ds64", 12, 28),
                                             Entry("fmt ", 48, 16),
                                             Entry("data", dataAt - 8, dataSize),
                                             Entry("LIST", dataAt + dataSize, 4)}));
}

} // namespace
