// SPDX-License-Identifier: GPL-3.0-or-later
// Write failures at the byte-stream level: a write that never reached the file is reported
// however the stream is moved afterwards, so no caller takes a short file for a whole one.

#include "platform/ByteStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace {

// Memory that takes writes up to `budget` bytes of file offset and fails every one beyond.
class BudgetBackend : public platform::StreamBackend
{
public:
    explicit BudgetBackend(std::size_t budget)
        : budget_(budget)
    {}

    std::int64_t ReadAt(std::uint64_t, void*, std::size_t) override { return 0; }

    bool WriteAt(std::uint64_t offset, const void*, std::size_t size) override
    {
        return offset + size <= budget_;
    }

private:
    std::size_t budget_;
};

struct MoveCase
{
    const char* name;
    std::function<void(platform::ByteStream&)> move;
};

void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.name;
}

// Frames queued in the buffer fail only when flushed; frames of a buffer's size or more go
// straight to the backend and fail at once. Either way the failure outlives the move.
class LostWrite : public testing::TestWithParam<std::tuple<std::size_t, MoveCase>>
{
};

// The pass ends by going back to rewrite its header; the frames still buffered are flushed on
// the way, and a disk that is full just then must still fail the pass.
TEST_P(LostWrite, IsReportedByLaterWritesAndByClose)
{
    const auto& [size, move] = GetParam();
    platform::ByteStream stream(std::make_unique<BudgetBackend>(1000));
    const std::vector<std::uint8_t> frames(size, 7);
    EXPECT_EQ(stream.Write(frames.data(), frames.size()), size < platform::ByteStream::kBufferSize)
        << "reported at once only when it went straight to the backend";
    move.move(stream);
    const std::uint8_t header[44] = {};
    EXPECT_FALSE(stream.Write(header, sizeof header));
    EXPECT_FALSE(stream.Close());
}

INSTANTIATE_TEST_SUITE_P(
    Reliability,
    LostWrite,
    testing::Combine(
        testing::Values(std::size_t{4000}, platform::ByteStream::kBufferSize + 4000),
        testing::Values(MoveCase{"Rewind", [](platform::ByteStream& s) { s.Rewind(); }},
                        MoveCase{"SeekBack",
                                 [](platform::ByteStream& s) { s.SeekRelative(-4000); }})),
    [](const auto& info) {
        return std::string(std::get<1>(info.param).name) + "After" +
               std::to_string(std::get<0>(info.param)) + "Bytes";
    });

} // namespace
