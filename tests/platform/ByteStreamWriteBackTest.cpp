// SPDX-License-Identifier: GPL-3.0-or-later
// Early write-back: a stream marked as holding data to keep asks its backend to start writing
// every whole chunk it has been handed, in order, without gaps or repeats, and never asks for
// bytes the backend has not got yet; an unmarked stream never asks.

#include "platform/ByteStream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::uint64_t kChunk = platform::ByteStream::kWriteBackChunk;

struct Range
{
    std::uint64_t offset;
    std::uint64_t size;
    std::uint64_t handedOver; // bytes the backend held when asked
};

// Takes writes and records the write-back requests.
class WriteBackLog : public platform::StreamBackend
{
public:
    explicit WriteBackLog(std::vector<Range>& requests)
        : requests_(requests)
    {}

    std::int64_t ReadAt(std::uint64_t, void*, std::size_t) override { return 0; }

    bool WriteAt(std::uint64_t offset, const void*, std::size_t size) override
    {
        end_ = std::max(end_, offset + size);
        return true;
    }

    void StartWriteBack(std::uint64_t offset, std::uint64_t size) override
    {
        requests_.push_back({offset, size, end_});
    }

private:
    std::vector<Range>& requests_;
    std::uint64_t end_ = 0;
};

struct WriteCase
{
    const char* name;
    std::size_t writeSize;
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class EarlyWriteBack : public testing::TestWithParam<WriteCase>
{
protected:
    // Writes a 44-byte header, then about 3.6 chunks in writes of the case's size, rewrites the
    // header as a pass does, and closes.
    std::vector<Range> Requests(bool early)
    {
        std::vector<Range> requests;
        platform::ByteStream stream(std::make_unique<WriteBackLog>(requests));
        if (early) {
            stream.WriteBackEarly();
        }
        const std::vector<std::uint8_t> header(44, 1);
        const std::vector<std::uint8_t> block(GetParam().writeSize, 2);
        EXPECT_TRUE(stream.Write(header.data(), header.size()));
        for (written = header.size(); written < kChunk * 36 / 10; written += block.size()) {
            EXPECT_TRUE(stream.Write(block.data(), block.size()));
        }
        stream.Rewind();
        EXPECT_TRUE(stream.Write(header.data(), header.size()));
        EXPECT_TRUE(stream.Close());
        return requests;
    }

    std::uint64_t written = 0;
};

TEST_P(EarlyWriteBack, CoversEveryWholeChunkOnceInOrder)
{
    const std::vector<Range> requests = Requests(true);
    ASSERT_EQ(requests.size(), 3u);
    std::uint64_t next = 0;
    for (const Range& r : requests) {
        EXPECT_EQ(r.offset, next) << "no gap, no repeat";
        EXPECT_GE(r.size, kChunk);
        EXPECT_LE(r.offset + r.size, r.handedOver) << "only bytes the backend has";
        next = r.offset + r.size;
    }
    EXPECT_GT(next + kChunk, written) << "less than a chunk left for the sync";
}

TEST_P(EarlyWriteBack, IsNeverAskedOfAnUnmarkedStream)
{
    EXPECT_TRUE(Requests(false).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Platform,
    EarlyWriteBack,
    testing::Values(WriteCase{"TinyWrites", 4},
                    WriteCase{"BufferedWrites", 4000},
                    WriteCase{"WritesOfTheBufferSize", platform::ByteStream::kBufferSize},
                    WriteCase{"UnevenLargeWrites", 3 * platform::ByteStream::kBufferSize + 100},
                    WriteCase{"MegabyteWrites", 1 << 20}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
