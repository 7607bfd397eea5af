// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ByteStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

namespace {

// Exercises platform::ByteStream, first over plain memory and then over a backend that logs its
// transfers. Bytes fills each byte with the low eight bits of its offset, so a value read back
// tells where it came from. The first tests cover end of file, seeking and overwriting. The later
// ones check that large reads and writes bypass the stream's buffer, while position, end of file
// and error stay as they would be through it.
std::shared_ptr<std::vector<std::byte>> Bytes(std::size_t n)
{
    auto bytes = std::make_shared<std::vector<std::byte>>(n);
    for (std::size_t i = 0; i < n; ++i) {
        (*bytes)[i] = static_cast<std::byte>(i);
    }
    return bytes;
}

TEST(ByteStream, ShortReadSetsEndOfFileAndRewindClearsIt)
{
    auto stream = platform::OpenMemoryStream(Bytes(10));
    std::uint8_t buffer[16];
    EXPECT_EQ(stream->Read(buffer, 16), 10u);
    EXPECT_TRUE(stream->Eof());
    stream->Rewind();
    EXPECT_FALSE(stream->Eof());
    // Reading 3 as the fourth byte shows that the stream is back at offset 0, not merely that the
    // flag was cleared.
    EXPECT_EQ(stream->Read(buffer, 4), 4u);
    EXPECT_EQ(buffer[3], 3);
}

// A seek only moves the position; end of file is set by the read that then finds nothing. The
// distances exceed 32 bits, so a position cut to 32 bits would fail here. From 2 to the 32nd,
// going back twice that far would land below 0 and is refused.
TEST(ByteStream, RelativeSeekMayPassTheEndAndTheNextReadFails)
{
    auto stream = platform::OpenMemoryStream(Bytes(10));
    std::uint8_t buffer[4];
    ASSERT_TRUE(stream->SeekRelative(0x1'0000'0000LL));
    EXPECT_FALSE(stream->Eof());
    EXPECT_EQ(stream->Read(buffer, 1), 0u);
    EXPECT_TRUE(stream->Eof());
    EXPECT_FALSE(stream->SeekRelative(-0x2'0000'0000LL)) << "before the first byte";
}

TEST(ByteStream, SeeksWithinAndBeyondTheBuffer)
{
    auto stream = platform::OpenMemoryStream(Bytes(200000));
    std::uint8_t b = 0;
    stream->Read(&b, 1);
    ASSERT_TRUE(stream->SeekRelative(99998)); // to offset 99999, outside the first buffer
    stream->Read(&b, 1);
    EXPECT_EQ(b, static_cast<std::uint8_t>(99999));
    // The last read left the position at 100000, so this goes to 99998, just before the byte
    // already read.
    ASSERT_TRUE(stream->SeekRelative(-2));
    stream->Read(&b, 1);
    EXPECT_EQ(b, static_cast<std::uint8_t>(99998));
}

// The contents are checked after Close because written bytes may still sit in the stream's buffer
// until then. Writing two bytes after Rewind replaces the first two and neither shortens the data
// nor moves the rest, so byte 2 is still 2.
TEST(ByteStream, WritesAreReadableAfterCloseAndRewindOverwrites)
{
    auto bytes = std::make_shared<std::vector<std::byte>>();
    auto stream = platform::OpenMemoryStream(bytes);
    std::vector<std::uint8_t> data(100000);
    std::iota(data.begin(), data.end(), 0);
    EXPECT_TRUE(stream->Write(data.data(), data.size()));
    stream->Rewind();
    const std::uint8_t head[2] = {0xAA, 0xBB};
    EXPECT_TRUE(stream->Write(head, 2));
    EXPECT_TRUE(stream->Close());
    ASSERT_EQ(bytes->size(), data.size());
    EXPECT_EQ((*bytes)[0], std::byte{0xAA});
    EXPECT_EQ((*bytes)[2], std::byte{2});
    EXPECT_EQ((*bytes)[99999], static_cast<std::byte>(99999 & 0xFF));
}

// Memory that notes each transfer (where it went to or came from, its offset and size), and
// fails reads that reach past failFrom.
class WatchedBackend : public platform::StreamBackend
{
public:
    struct Transfer
    {
        // Kept only to compare addresses, to tell the caller's memory from the stream's own
        // buffer.
        const void* memory;
        std::uint64_t offset;
        std::size_t size;
    };

    WatchedBackend(std::shared_ptr<std::vector<std::byte>> bytes, std::uint64_t failFrom)
        : memory_(std::move(bytes))
        , failFrom_(failFrom)
    {}

    // The transfer is noted before the outcome is known, so failed reads are in the list too. A
    // read that reaches past failFrom_ fails whole with -1, even if its first bytes lie before
    // that point.
    std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override
    {
        transfers.push_back({buffer, offset, size});
        return offset + size > failFrom_ ? -1 : memory_.ReadAt(offset, buffer, size);
    }

    // Writes are noted but not subject to failFrom_.
    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override
    {
        transfers.push_back({data, offset, size});
        return memory_.WriteAt(offset, data, size);
    }

    std::vector<Transfer> transfers;

private:
    platform::MemoryBackend memory_;
    std::uint64_t failFrom_;
};

constexpr std::size_t kBuffer = platform::ByteStream::kBufferSize;

struct LargeReadCase
{
    const char* name;
    std::size_t fileSize;
    std::uint64_t failFrom;
    // Counted after the 10 bytes that the small read has already taken.
    std::size_t expected; // bytes the large read gives
    bool eof;
    bool error;
};

// GoogleTest finds this by the argument's type and prints the row's name in a failure, where it
// would otherwise dump the struct's raw bytes.
void PrintTo(const LargeReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class LargeRead : public testing::TestWithParam<LargeReadCase>
{
};

// After a small read has filled the buffer, a read of two buffers' size takes the rest of the
// first buffer from it and everything after straight from the backend into the caller's memory,
// with the same end-of-file, error and position as through the buffer.
TEST_P(LargeRead, GoesStraightIntoTheCallersMemory)
{
    const LargeReadCase& c = GetParam();
    auto bytes = Bytes(c.fileSize);
    auto backend = std::make_unique<WatchedBackend>(bytes, c.failFrom);
    // The stream takes ownership in the next line, so the reference is made first. It stays valid
    // as long as the stream lives.
    WatchedBackend& watched = *backend;
    platform::ByteStream stream(std::move(backend));
    std::uint8_t first[10];
    ASSERT_EQ(stream.Read(first, sizeof first), sizeof first);
    // Drops the transfer that filled the buffer, leaving those of the large read alone for the
    // check below.
    watched.transfers.clear();

    std::vector<std::byte> large(2 * kBuffer);
    EXPECT_EQ(stream.Read(large.data(), large.size()), c.expected);
    EXPECT_EQ(std::memcmp(large.data(), bytes->data() + sizeof first, c.expected), 0);
    EXPECT_EQ(stream.Eof(), c.eof);
    EXPECT_EQ(stream.Error(), c.error);
    EXPECT_EQ(stream.Position(), sizeof first + c.expected);
    ASSERT_FALSE(watched.transfers.empty());
    // A transfer through the stream's buffer would carry an address outside large and fail here.
    for (const auto& transfer : watched.transfers) {
        const auto* into = static_cast<const std::byte*>(transfer.memory);
        EXPECT_GE(into, large.data());
        EXPECT_LT(into, large.data() + large.size());
    }

    // Rewind must clear the error as well as the end of file, so the stream can be read again even
    // after the backend failed.
    stream.Rewind();
    EXPECT_FALSE(stream.Eof());
    EXPECT_FALSE(stream.Error());
    EXPECT_EQ(stream.Position(), 0u);
    EXPECT_EQ(stream.Read(first, sizeof first), sizeof first);
    EXPECT_EQ(first[9], 9);
}

// The largest 64-bit value, which no sum of offset and size can exceed, so no read fails.
constexpr std::uint64_t kNoFailure = ~std::uint64_t{0};

// In "EndsInside" the file holds kBuffer + 5000 bytes, and 4990 past one buffer remain after the
// first 10. In "BackendFails" the buffer still gives kBuffer - 10; the other kBuffer + 10 are
// asked for from offset kBuffer and reach 10 past the limit, so none of them arrive and both flags
// are set.
INSTANTIATE_TEST_SUITE_P(
    ByteStream,
    LargeRead,
    testing::Values(
        LargeReadCase{"Whole", 3 * kBuffer, kNoFailure, 2 * kBuffer, false, false},
        LargeReadCase{"EndsInside", kBuffer + 5000, kNoFailure, kBuffer + 4990, true, false},
        LargeReadCase{"BackendFails", 3 * kBuffer, 2 * kBuffer, kBuffer - 10, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A large write tops the buffer up and sends it, then whole buffers straight from the caller's
// memory; the rest is buffered. The backend sees the offsets and sizes of whole buffers, as
// through the buffer, and the bytes in order.
TEST(ByteStream, LargeWriteGoesStraightInWholeBuffersFromTheCallersMemory)
{
    auto bytes = std::make_shared<std::vector<std::byte>>();
    auto backend = std::make_unique<WatchedBackend>(bytes, kNoFailure);
    WatchedBackend& watched = *backend;
    platform::ByteStream stream(std::move(backend));
    std::vector<std::uint8_t> data(3 * kBuffer + 1000);
    std::iota(data.begin(), data.end(), 0);
    ASSERT_TRUE(stream.Write(data.data(), 10));
    // Of these bytes, kBuffer - 10 fill the buffer behind the first 10, two whole buffers go
    // straight through, and the last 10 stay buffered.
    ASSERT_TRUE(stream.Write(data.data() + 10, 3 * kBuffer));
    EXPECT_EQ(stream.Position(), 10 + 3 * kBuffer);
    ASSERT_EQ(watched.transfers.size(), 2u) << "the topped-up buffer, then the whole buffers";
    EXPECT_EQ(watched.transfers[0].offset, 0u);
    EXPECT_EQ(watched.transfers[0].size, kBuffer);
    // The direct write starts where the topped-up buffer ended, at byte kBuffer of the data.
    EXPECT_EQ(watched.transfers[1].memory, data.data() + kBuffer);
    EXPECT_EQ(watched.transfers[1].offset, kBuffer);
    EXPECT_EQ(watched.transfers[1].size, 2 * kBuffer);
    // Joins the 10 bytes left over, so 1000 bytes wait in the buffer until Close sends them.
    ASSERT_TRUE(stream.Write(data.data() + 10 + 3 * kBuffer, 990));
    EXPECT_EQ(watched.transfers.size(), 2u) << "the rest and a small write are buffered";
    EXPECT_TRUE(stream.Close());
    ASSERT_EQ(bytes->size(), data.size());
    EXPECT_EQ(std::memcmp(bytes->data(), data.data(), data.size()), 0);
}

} // namespace
