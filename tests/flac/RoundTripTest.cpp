// SPDX-License-Identifier: GPL-3.0-or-later
// What the writer encodes, the reader gives back sample for sample, in any size of block, with
// the format, the length and the tags; and the reader finds any sample frame again.
#include "FlacFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace flac_testing;

struct RoundTrip
{
    const char* name;
    unsigned channels;
    unsigned bits;
    std::uint32_t rate;
    std::size_t frames;
    bool lengthKnown; // told to the writer beforehand
};

void PrintTo(const RoundTrip& c, std::ostream* os)
{
    *os << c.name;
}

class FlacRoundTrip : public testing::TestWithParam<RoundTrip>
{
};

TEST_P(FlacRoundTrip, GivesBackEverySample)
{
    const RoundTrip& c = GetParam();
    const Samples samples = Signal(c.channels, c.bits, c.frames);
    const flac::StreamFormat format{c.channels, c.bits, c.rate, c.lengthKnown ? c.frames : 0};
    const Bytes file = Encode(format, samples, {}, 3001);

    // Blocks that never line up with the encoder's frames of 4096.
    for (const std::size_t block : {std::size_t{1}, std::size_t{777}, std::size_t{70000}}) {
        const Decoded d = DecodeAll(file, block);
        ASSERT_TRUE(d.format) << d.fault->reason;
        EXPECT_EQ(*d.format, (flac::StreamFormat{c.channels, c.bits, c.rate, c.frames}));
        EXPECT_FALSE(d.fault) << d.fault->reason;
        EXPECT_EQ(d.samples, samples) << "blocks of " << block;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats,
    FlacRoundTrip,
    testing::Values(RoundTrip{"Stereo16", 2, 16, 44100, 100000, true},
                    RoundTrip{"Mono16", 1, 16, 22050, 30011, true},
                    RoundTrip{"Stereo24", 2, 24, 96000, 50001, true},
                    RoundTrip{"Mono24", 1, 24, 48000, 4097, true},
                    RoundTrip{"OneFrame", 2, 16, 44100, 1, true},
                    RoundTrip{"NoFrames", 2, 24, 44100, 0, true},
                    RoundTrip{"LengthNotToldBeforehand", 2, 16, 44100, 20000, false},
                    // Rates a frame header can't state: outside the streamable subset.
                    RoundTrip{"OddRate", 2, 16, 44101, 9000, true},
                    RoundTrip{"HighOddRate", 1, 24, 192001, 9000, true},
                    RoundTrip{"HighestRate", 2, 24, flac::kMaxSampleRate, 9000, true},
                    RoundTrip{"RateOfOneHertz", 1, 16, 1, 100, true}),
    testing::PrintToStringParamName());

TEST(FlacTags, CommentsAndPicturesComeBackInTheirOrder)
{
    flac::Tags tags;
    tags.comments = {"TITLE=Side A", "ARTIST=Ünïcödé Ensemble", "TITLE=Repeated", "EMPTY="};
    flac::Picture cover;
    cover.mimeType = "image/png";
    cover.description = "Front – scan";
    cover.width = 600;
    cover.height = 590;
    cover.depth = 24;
    cover.data = {0x89, 'P', 'N', 'G', 0, 1, 2, 3};
    flac::Picture label = cover;
    label.type = 4;
    label.mimeType = "image/jpeg";
    label.description.clear();
    label.data.assign(70000, 0x5A);
    tags.pictures = {cover, label};

    const Samples samples = Signal(2, 16, 5000);
    const Decoded d = DecodeAll(Encode({2, 16, 44100, 5000}, samples, tags));
    EXPECT_FALSE(d.fault);
    EXPECT_EQ(d.tags, tags);
    EXPECT_EQ(d.samples, samples);
}

// Some taggers put an ID3v2 tag in front of a FLAC file; the signature check finds the file
// behind it, so the reader must read it too.
TEST(FlacId3, ReadsTheFileBehindAnId3Tag)
{
    const Samples samples = Signal(2, 16, 10000);
    const Bytes plain = Encode({2, 16, 44100, 10000}, samples);
    // ID3v2.3 with no flags and 20 bytes of frames after its 10-byte header.
    Bytes file = AsBytes({'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20});
    file.resize(30, std::byte{0});
    file.insert(file.end(), plain.begin(), plain.end());
    const Decoded d = DecodeAll(file);
    EXPECT_FALSE(d.fault) << d.fault->reason;
    EXPECT_EQ(d.samples, samples);
}

// The review window jumps about: each Seek must land on its very sample frame, also after the
// end was reached and after a fault.
TEST(FlacSeek, LandsOnTheSampleFrameAskedFor)
{
    const std::size_t frames = 200000;
    const Samples samples = Signal(2, 24, frames);
    const Bytes file = Encode({2, 24, 96000, frames}, samples);
    auto stream = platform::OpenMemoryStream(std::make_shared<Bytes>(file));
    flac::OpenResult opened = flac::Reader::Open(*stream, file.size());
    ASSERT_TRUE(opened.reader);
    flac::Reader& reader = *opened.reader;

    std::optional<flac::ReadFault> fault;
    EXPECT_EQ(ReadRest(reader, 4096, fault), samples);
    EXPECT_FALSE(fault);

    for (const std::uint64_t at : {std::uint64_t{150001},
                                   std::uint64_t{0},
                                   std::uint64_t{4096},
                                   std::uint64_t{4095},
                                   std::uint64_t{frames - 1},
                                   std::uint64_t{77777}}) {
        const auto f = reader.Seek(at);
        ASSERT_FALSE(f) << at << ": " << f->reason;
        EXPECT_EQ(reader.Position(), at);
        Samples block(2 * 500);
        const flac::ReadResult r = reader.Read(block);
        const std::size_t expected = std::min<std::size_t>(500, frames - at);
        ASSERT_EQ(r.frames, expected) << at;
        EXPECT_TRUE(std::equal(block.begin(),
                               block.begin() + 2 * expected,
                               samples.begin() + 2 * static_cast<std::ptrdiff_t>(at)))
            << at;
    }

    ASSERT_FALSE(reader.Seek(frames));
    Samples last(2);
    const flac::ReadResult atEnd = reader.Read(last);
    EXPECT_EQ(atEnd.frames, 0u);
    EXPECT_FALSE(atEnd.fault);
    const std::optional<flac::ReadFault> beyond = reader.Seek(frames + 1);
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->reason, "a FLAC file in which sample frame 200001 can't be found");
    ASSERT_FALSE(reader.Seek(123456));
    EXPECT_EQ(ReadRest(reader, 3000, fault), Samples(samples.begin() + 2 * 123456, samples.end()));
    EXPECT_FALSE(fault);
}

} // namespace
