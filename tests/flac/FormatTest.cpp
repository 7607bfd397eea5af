// SPDX-License-Identifier: GPL-3.0-or-later
// How a FLAC file is known, by its signature or its name, and the WAV format chunk its format
// stands for.
#include "FlacFixtures.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

namespace {

using namespace flac_testing;

// Checks three small queries that need no decoding: whether a stream starts as FLAC, whether a
// name ends as one, and which WAV format chunk matches a stream format. The signature cases are
// byte vectors built by Id3 and Then and served from a memory stream. The chunk is compared with
// the one WavBuilder makes from the same values, so the two have to agree byte for byte.
struct Signature
{
    const char* name;
    std::vector<std::uint8_t> head;
    bool flac;
};

void PrintTo(const Signature& c, std::ostream* os)
{
    *os << c.name;
}

class FlacSignature : public testing::TestWithParam<Signature>
{
};

TEST_P(FlacSignature, IsFoundAtTheStartOrAfterAnId3Tag)
{
    const Signature& c = GetParam();
    auto stream = platform::OpenMemoryStream(std::make_shared<Bytes>(AsBytes(c.head)));
    EXPECT_EQ(flac::HasFlacSignature(*stream), c.flac);
}

// An ID3v2 header: "ID3", version 4.0, flags, and the size of what follows in 7-bit bytes.
std::vector<std::uint8_t> Id3(std::uint8_t flags, std::uint32_t size, std::size_t padding)
{
    // Each size byte carries seven bits, highest first: 300 is 2 * 128 + 44 and is stored as 0, 0,
    // 2, 44.
    std::vector<std::uint8_t> tag = {'I',
                                     'D',
                                     '3',
                                     4,
                                     0,
                                     flags,
                                     static_cast<std::uint8_t>(size >> 21 & 0x7F),
                                     static_cast<std::uint8_t>(size >> 14 & 0x7F),
                                     static_cast<std::uint8_t>(size >> 7 & 0x7F),
                                     static_cast<std::uint8_t>(size & 0x7F)};
    // The padding is a separate argument from the stated size, so a case can make the two
    // disagree.
    tag.resize(tag.size() + padding, 0);
    return tag;
}

std::vector<std::uint8_t> Then(std::vector<std::uint8_t> a, const std::string& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// With flag 0x10 a footer of 10 bytes follows that the size leaves out, hence 20 stated and 30
// present. A size of 299 points one byte before the signature. In the case with 0x80, dropping the
// high bit would give a size of 0 and find "fLaC" right after the header, so the expected false
// means that the tag is refused.
INSTANTIATE_TEST_SUITE_P(
    Heads,
    FlacSignature,
    testing::Values(Signature{"Flac", Then({}, "fLaC\0\0\0\x22"), true},
                    Signature{"JustTheSignature", Then({}, "fLaC"), true},
                    Signature{"AfterId3", Then(Id3(0, 300, 300), "fLaC"), true},
                    Signature{"AfterId3WithFooter", Then(Id3(0x10, 20, 30), "fLaC"), true},
                    Signature{"Id3SizeMissesIt", Then(Id3(0, 299, 300), "fLaC"), false},
                    Signature{"Id3BeforeSomethingElse", Then(Id3(0, 4, 4), "RIFF"), false},
                    Signature{"Id3SizeNotSevenBit",
                              Then({'I', 'D', '3', 4, 0, 0, 0, 0, 0x80, 0}, "fLaC"),
                              false},
                    Signature{"LetterCase", Then({}, "flac"), false},
                    Signature{"Wav", Then({}, "RIFF\0\0\0\0WAVE"), false},
                    Signature{"Short", Then({}, "fLa"), false}),
    testing::PrintToStringParamName());

// The dot is part of what must match and only the end of the name counts. A bare ".Flac" passes,
// and "lac" covers a name shorter than the extension.
TEST(FlacName, EndsInDotFlacInAnyCase)
{
    EXPECT_TRUE(flac::HasFlacName("side a.flac"));
    EXPECT_TRUE(flac::HasFlacName("/x/SIDE.FLAC"));
    EXPECT_TRUE(flac::HasFlacName(".Flac"));
    EXPECT_FALSE(flac::HasFlacName("side.flac.wav"));
    EXPECT_FALSE(flac::HasFlacName("sideflac"));
    EXPECT_FALSE(flac::HasFlacName("lac"));
}

TEST(FlacFormatChunk, IsThePcmChunkOfAWavFileOfTheSameFormat)
{
    // The length is 0 in each format, as a format chunk has no field for it.
    for (const flac::StreamFormat format : {flac::StreamFormat{2, 16, 44100, 0},
                                            flac::StreamFormat{1, 24, 96000, 0},
                                            flac::StreamFormat{2, 24, flac::kMaxSampleRate, 0}}) {
        const auto blockAlign =
            static_cast<std::uint16_t>(format.channels * format.bitsPerSample / 8);
        const std::vector<std::uint8_t> wav =
            testing_support::WavBuilder()
                .Riff()
                .Format(1,
                        static_cast<std::uint16_t>(format.channels),
                        format.sampleRate,
                        blockAlign,
                        static_cast<std::uint16_t>(format.bitsPerSample))
                .Bytes();
        const wave::FormatChunk chunk = flac::FormatChunkOf(format);
        // The RIFF header takes 12 bytes and the chunk's id and size 8 more, so its data starts at
        // byte 20. Nothing follows the format chunk here, so it runs to the end.
        EXPECT_EQ(chunk.bytes, std::vector<std::uint8_t>(wav.begin() + 20, wav.end()));
        // For 44100 Hz in 16-bit stereo this is 44100 * 4 = 176400.
        EXPECT_EQ(chunk.fields.byteRate, format.sampleRate * blockAlign);
        // No reason to refuse is given for any of the three, kMaxSampleRate itself included.
        EXPECT_EQ(flac::Unsupported(format), "");
    }
}

} // namespace
