// SPDX-License-Identifier: GPL-3.0-or-later
// What the writer refuses, with its reason, a target that fails its writes, and samples out of
// range.
#include "FlacFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace flac_testing;

// One row of the refusal table: Open is given the format and tags and must fail with exactly this
// reason. Rows are filled by position, so the order of the fields matters.
struct Refusal
{
    const char* name;
    flac::StreamFormat format;
    flac::Tags tags;
    std::string reason;
};

// PrintToStringParamName builds the test names from this text, so each row's name must be unique
// and hold only letters, digits and underscores.
void PrintTo(const Refusal& c, std::ostream* os)
{
    *os << c.name;
}

class FlacWriterRefusal : public testing::TestWithParam<Refusal>
{
};

TEST_P(FlacWriterRefusal, SaysWhyAndWritesNothing)
{
    const Refusal& c = GetParam();
    auto bytes = std::make_shared<Bytes>();
    auto stream = platform::OpenMemoryStream(bytes);
    const flac::WriterOpenResult opened = flac::Writer::Open(*stream, c.format, c.tags);
    // An ASSERT, since the lines below dereference the fault, which is expected only when no
    // writer came back.
    ASSERT_FALSE(opened.writer);
    EXPECT_EQ(opened.fault->kind, flac::WriteFault::Kind::Refused);
    EXPECT_EQ(opened.fault->reason, c.reason);
    // Closing comes before the look at the bytes: anything the writer had put in the stream's
    // buffer would reach them only now.
    stream->Close();
    EXPECT_TRUE(bytes->empty());
}

// Sets just the two text fields, so that a refusal comes down to the string under test. In
// "\xC3\x28" the first byte opens a two-byte UTF-8 sequence that the second doesn't continue.
flac::Tags WithPicture(const char* mimeType, const char* description)
{
    flac::Tags tags;
    flac::Picture picture;
    picture.mimeType = mimeType;
    picture.description = description;
    tags.pictures = {picture};
    return tags;
}

INSTANTIATE_TEST_SUITE_P(
    Refusals,
    FlacWriterRefusal,
    testing::Values(
        Refusal{"ThreeChannels", {3, 16, 44100, 0}, {}, "3 channels; 1 or 2 are needed"},
        Refusal{"EightBits", {2, 8, 44100, 0}, {}, "8 bits per sample; 16 or 24 are needed"},
        Refusal{"RateZero", {2, 16, 0, 0}, {}, "a sample rate of 0 Hz"},
        Refusal{"RatePastFlac",
                {2, 24, flac::kMaxSampleRate + 1, 0},
                {},
                "a sample rate of 1048576 Hz; a FLAC file holds at most 1048575 Hz"},
        Refusal{"CommentWithoutName",
                {2, 16, 44100, 0},
                flac::Tags{{"no equals sign"}, {}},
                "a picture or comment that a FLAC file can't hold"},
        Refusal{"MimeTypeNotAscii",
                {2, 16, 44100, 0},
                WithPicture("image/pñg", ""),
                "a picture or comment that a FLAC file can't hold"},
        Refusal{"DescriptionNotUtf8",
                {2, 16, 44100, 0},
                WithPicture("image/png", "\xC3\x28"),
                "a picture or comment that a FLAC file can't hold"}),
    testing::PrintToStringParamName());

// Takes writes up to a budget of bytes, then fails them.
class WriteBudget : public platform::StreamBackend
{
public:
    explicit WriteBudget(std::uint64_t budget)
        : budget_(budget)
    {}

    std::int64_t ReadAt(std::uint64_t, void*, std::size_t) override { return 0; }

    // Judges a write by where it ends, not by a running total, and refuses it whole: with a budget
    // of 200000, 4096 bytes at 196608 would end at 200704 and fail.
    bool WriteAt(std::uint64_t offset, const void*, std::size_t size) override
    {
        return offset + size <= budget_;
    }

private:
    std::uint64_t budget_;
};

TEST(FlacWriterFault, AFailedWriteIsReported)
{
    const flac::StreamFormat format{2, 16, 44100, 300000};
    const Samples samples = Signal(2, 16, 300000);

    // The stream's buffer takes the metadata; its first flush fails at once.
    platform::ByteStream none(std::make_unique<WriteBudget>(0));
    flac::WriterOpenResult opened = flac::Writer::Open(none, format, {});
    // The failure may surface in Open, Write or Finish, depending on when the buffer is flushed;
    // any of them will do.
    bool failed = !opened.writer;
    if (opened.writer) {
        failed = !opened.writer->Write(samples) || !opened.writer->Finish();
    }
    EXPECT_TRUE(failed);

    platform::ByteStream midway(std::make_unique<WriteBudget>(200000));
    opened = flac::Writer::Open(midway, format, {});
    ASSERT_TRUE(opened.writer);
    bool allWritten = true;
    for (std::size_t at = 0; at < samples.size() && allWritten; at += 8192) {
        allWritten = opened.writer->Write(std::span(samples).subspan(at, 8192));
    }
    EXPECT_FALSE(allWritten && opened.writer->Finish());
}

// The engine hands on what it read, so a sample out of range is a fault of its own: the file
// must not pass for a sound one of fewer frames.
TEST(FlacWriterFault, ASampleOutOfRangeFailsTheFile)
{
    for (const unsigned bits : {16u, 24u}) {
        Samples samples(2 * 5000, 1000);
        // One past the highest value: 32768 for 16 bits, 8388608 for 24. It sits in the second
        // channel of frame 4000, counted from 0, among samples that are all in range.
        samples[2 * 4000 + 1] = 1 << (bits - 1);
        auto stream = platform::OpenMemoryStream(std::make_shared<Bytes>());
        flac::WriterOpenResult opened = flac::Writer::Open(*stream, {2, bits, 44100, 5000}, {});
        ASSERT_TRUE(opened.writer);
        EXPECT_FALSE(opened.writer->Write(samples)) << bits;
        // The fault must stick: Finish fails too, after the Write that met the bad sample.
        EXPECT_FALSE(opened.writer->Finish()) << bits;
    }
}

} // namespace
