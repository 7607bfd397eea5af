#include "platform/ByteStream.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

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
    EXPECT_EQ(stream->Read(buffer, 4), 4u);
    EXPECT_EQ(buffer[3], 3);
}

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
    ASSERT_TRUE(stream->SeekRelative(-2));
    stream->Read(&b, 1);
    EXPECT_EQ(b, static_cast<std::uint8_t>(99998));
}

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

} // namespace
