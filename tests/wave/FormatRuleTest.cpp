// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/FormatRule.h"

#include "MemoryStreamOf.h"
#include "tests/support/WavBuilder.h"
#include "wave/FormatChunk.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using testing_support::WavBuilder;
using wave_test::MemoryStreamOf;

// Checks which WAV formats are accepted, with what sample layout, and the exact wording of the
// reason when one is refused. A case's file goes through the chunk reader, then the decision, and
// the chunk is then asked for the bytes it would put in a written file. That last step runs for
// refused formats too, so what is kept is tested apart from what is accepted. The files put the
// format chunk first, which the fixed offset 20 in the test relies on.
struct FormatCase
{
    // Used as the GoogleTest name suffix, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::vector<std::uint8_t> file;
    std::optional<wave::SampleLayout> layout; // nullopt: refused
    // Compared word for word with the decision's text, so a change of wording there has to be made
    // here as well. Accepted cases leave it empty.
    const char* refusal;                      // the reason given, when refused
    // Plain PCM keeps 16 bytes even if a cbSize field follows, as in the case with 2 extra bytes.
    // Tag 3 keeps 18, and an extensible chunk keeps 40, or just the 16 or 18 it has when it is cut
    // short.
    std::size_t keptBytes = 16;               // of the chunk, in a written file
};

class FormatRule : public testing::TestWithParam<FormatCase>
{
};

// The decision is read from the file as every reader of a source reads it, and a written file
// keeps what the reader took of the chunk.
TEST_P(FormatRule, GivesTheLayoutOrTheReason)
{
    const FormatCase& c = GetParam();
    const auto chunk = wave::ReadFormatChunk(*MemoryStreamOf(c.file));
    // Even the cases to be refused hold the 16 basic format bytes, so reading must succeed here;
    // the refusal has to come from the decision.
    ASSERT_TRUE(chunk);
    const wave::FormatDecision decision = wave::DecideFormat(*chunk);
    EXPECT_EQ(decision.layout, c.layout);
    // An accepted format must also leave the reason empty, so the layout and the reason are never
    // both given.
    EXPECT_EQ(decision.refusal, c.layout ? "" : c.refusal);
    const std::vector<std::uint8_t> kept = chunk->WrittenBytes();
    // Stops the test on a wrong length before the contents are compared.
    ASSERT_EQ(kept.size(), c.keptBytes);
    // The chunk body starts at 12 + 8 = 20. The file must hold at least 20 + keptBytes bytes, or
    // this range would run past its end.
    std::vector<std::uint8_t> expected(c.file.begin() + 20, c.file.begin() + 20 + c.keptBytes);
    if (c.keptBytes == 40) {
        // Byte 16 of the body is the low byte of cbSize, which counts what follows that 2-byte
        // field: 40 - 16 - 2 = 22. It matters for the 46-byte chunk, which is cut to 40 and must
        // not go on claiming its longer extension.
        expected[16] = 22; // the extension holds what is kept of it
    }
    EXPECT_EQ(kept, expected);
}

// Returns the builder rather than the bytes, so the caller finishes with Bytes(). The extra
// argument adds bytes after the 16 basic ones, such as a cbSize field.
WavBuilder Pcm(std::uint16_t channels, std::uint16_t bits, std::size_t extra = 0)
{
    // The block alignment is worked out to fit the other fields, for example 2 * (24 / 8) = 6, so
    // these cases are not refused for their alignment. The sum is done in int, hence the cast back
    // to 16 bits.
    return WavBuilder().Riff().Format(
        1, channels, 96000, static_cast<std::uint16_t>(channels * (bits / 8)), bits, extra);
}

// An extensible chunk whose sub-format GUID differs from those made of a format tag in its
// last byte only.
std::vector<std::uint8_t> ExtensibleOfAnotherGuid()
{
    std::vector<std::uint8_t> file = WavBuilder().Riff().Extensible(2, 96000, 16).Bytes();
    // The body starts at 20, the GUID 24 bytes into it, and 15 more reach its last byte. XOR
    // changes the byte whatever its value. The format tag at the start of the GUID stays that of
    // PCM, so a rule that looked at the tag alone would wrongly accept this file.
    file[20 + 24 + 15] ^= 0xFF;
    return file;
}

// The first number is the channel count, the second the bytes per sample, so 24-bit stereo is {2,
// 3}.
const wave::SampleLayout kStereo16{2, 2};
const wave::SampleLayout kStereo24{2, 3};
// The flag sets floating-point samples apart from integers of the same 4-byte width; 32-bit
// integer PCM is refused below.
const wave::SampleLayout kStereoFloat{2, 4, true};

// Most refused cases near the top carry a single fault, so the reason can come from one check
// only. Valid bits must equal the sample width: 20 in 24 and 24 in 16 are both refused. The cases
// at the end combine faults to fix the order of the checks: channels come before sample width and
// rate, sample width before block alignment and rate, and block alignment before valid bits.
// Reordering the checks in the rule changes which reason is reported and fails them.
INSTANTIATE_TEST_SUITE_P(
    Wave,
    FormatRule,
    testing::Values(
        FormatCase{"Pcm16Stereo", Pcm(2, 16).Bytes(), kStereo16, ""},
        FormatCase{"Pcm16Mono", Pcm(1, 16).Bytes(), wave::SampleLayout{1, 2}, ""},
        FormatCase{"Pcm24Stereo", Pcm(2, 24).Bytes(), kStereo24, ""},
        FormatCase{"Pcm24Mono", Pcm(1, 24).Bytes(), wave::SampleLayout{1, 3}, ""},
        FormatCase{"Pcm24WithCbSize", Pcm(2, 24, 2).Bytes(), kStereo24, ""},
        FormatCase{"Extensible16Stereo",
                   WavBuilder().Riff().Extensible(2, 96000, 16).Bytes(),
                   kStereo16,
                   "",
                   40},
        FormatCase{"Extensible24Mono",
                   WavBuilder().Riff().Extensible(1, 96000, 24).Bytes(),
                   wave::SampleLayout{1, 3},
                   "",
                   40},
        FormatCase{"Extensible24Stereo",
                   WavBuilder().Riff().Extensible(2, 96000, 24).Bytes(),
                   kStereo24,
                   "",
                   40},
        FormatCase{"ExtensibleLongerThanItsFields",
                   WavBuilder().Riff().Extensible(2, 96000, 24, 0, 1, 46).Bytes(),
                   kStereo24,
                   "",
                   40},
        FormatCase{"FloatStereo",
                   WavBuilder().Riff().Format(3, 2, 44100, 8, 32, 2).Bytes(),
                   kStereoFloat,
                   "",
                   18},
        FormatCase{"FloatingPointOfSixteenBits",
                   WavBuilder().Riff().Format(3, 2, 44100, 4, 16, 2).Bytes(),
                   std::nullopt,
                   "16-bit floating-point samples; 32-bit ones are needed",
                   18},
        FormatCase{"FloatingPointOfSixtyFourBits",
                   WavBuilder().Riff().Format(3, 2, 44100, 16, 64, 2).Bytes(),
                   std::nullopt,
                   "64-bit floating-point samples; 32-bit ones are needed",
                   18},
        FormatCase{"FloatBlockAlignNotTheFrame",
                   WavBuilder().Riff().Format(3, 2, 44100, 4, 32, 2).Bytes(),
                   std::nullopt,
                   "4 bytes per sample frame; 8 are needed",
                   18},
        FormatCase{"Compressed",
                   WavBuilder().Riff().Format(2, 2, 44100, 4, 16).Bytes(),
                   std::nullopt,
                   "compressed samples (format tag 2)"},
        FormatCase{"TagZero",
                   WavBuilder().Riff().Format(0, 2, 44100, 4, 16).Bytes(),
                   std::nullopt,
                   "compressed samples (format tag 0)"},
        FormatCase{"ExtensibleFloat",
                   WavBuilder().Riff().Extensible(2, 96000, 32, 0, 3).Bytes(),
                   kStereoFloat,
                   "",
                   40},
        FormatCase{"ExtensibleFloatOf16Bits",
                   WavBuilder().Riff().Extensible(2, 96000, 16, 0, 3).Bytes(),
                   std::nullopt,
                   "16-bit floating-point samples; 32-bit ones are needed",
                   40},
        FormatCase{"ExtensibleFloatFewerValidBits",
                   WavBuilder().Riff().Extensible(1, 96000, 32, 24, 3).Bytes(),
                   std::nullopt,
                   "24 valid bits in 32-bit samples; all are needed",
                   40},
        FormatCase{"ExtensibleCompressed",
                   WavBuilder().Riff().Extensible(2, 96000, 16, 0, 2).Bytes(),
                   std::nullopt,
                   "compressed samples (format tag 2)",
                   40},
        FormatCase{"ExtensibleOfAnotherGuid",
                   ExtensibleOfAnotherGuid(),
                   std::nullopt,
                   "an extensible WAV file of an unknown sub-format",
                   40},
        FormatCase{"ExtensibleFewerValidBits",
                   WavBuilder().Riff().Extensible(2, 96000, 24, 20).Bytes(),
                   std::nullopt,
                   "20 valid bits in 24-bit samples; all are needed",
                   40},
        FormatCase{"ExtensibleMoreValidBits",
                   WavBuilder().Riff().Extensible(2, 96000, 16, 24).Bytes(),
                   std::nullopt,
                   "24 valid bits in 16-bit samples; all are needed",
                   40},
        FormatCase{"ExtensibleWithoutItsExtension",
                   WavBuilder().Riff().Extensible(2, 96000, 16, 0, 1, 18).Bytes(),
                   std::nullopt,
                   "an extensible format chunk cut short",
                   18},
        FormatCase{"ExtensibleOfSixteenBytes",
                   WavBuilder().Riff().Extensible(2, 96000, 16, 0, 1, 16).Bytes(),
                   std::nullopt,
                   "an extensible format chunk cut short",
                   16},
        FormatCase{"ExtensibleSixChannels",
                   WavBuilder().Riff().Extensible(6, 96000, 24).Bytes(),
                   std::nullopt,
                   "6 channels; 1 or 2 are needed",
                   40},
        FormatCase{"NoChannels",
                   WavBuilder().Riff().Format(1, 0, 44100, 0, 16).Bytes(),
                   std::nullopt,
                   "0 channels; 1 or 2 are needed"},
        FormatCase{"SixChannels24", Pcm(6, 24).Bytes(), std::nullopt, "6 channels; 1 or 2 are needed"},
        FormatCase{"Stereo8", Pcm(2, 8).Bytes(), std::nullopt, "8 bits per sample; 16 or 24 are needed"},
        FormatCase{
            "Stereo32", Pcm(2, 32).Bytes(), std::nullopt, "32 bits per sample; 16 or 24 are needed"},
        FormatCase{"BlockAlignNotTheFrame",
                   WavBuilder().Riff().Format(1, 2, 44100, 8, 16).Bytes(),
                   std::nullopt,
                   "8 bytes per sample frame; 4 are needed"},
        FormatCase{"BlockAlignOfMonoIn24BitStereo",
                   WavBuilder().Riff().Format(1, 2, 44100, 3, 24).Bytes(),
                   std::nullopt,
                   "3 bytes per sample frame; 6 are needed"},
        FormatCase{"RateZero",
                   WavBuilder().Riff().Format(1, 2, 0, 4, 16).Bytes(),
                   std::nullopt,
                   "a sample rate of 0 Hz"},
        FormatCase{"ExtensibleRateZero",
                   WavBuilder().Riff().Extensible(2, 0, 16).Bytes(),
                   std::nullopt,
                   "a sample rate of 0 Hz",
                   40},
        // Of several faults, the first in the rule's order is named.
        FormatCase{"FloatWithSixChannels",
                   WavBuilder().Riff().Format(3, 6, 44100, 24, 32, 2).Bytes(),
                   std::nullopt,
                   "6 channels; 1 or 2 are needed",
                   18},
        FormatCase{"SixChannelsOfEightBits",
                   WavBuilder().Riff().Format(1, 6, 0, 6, 8).Bytes(),
                   std::nullopt,
                   "6 channels; 1 or 2 are needed"},
        FormatCase{"EightBitsAtRateZero",
                   WavBuilder().Riff().Format(1, 2, 0, 3, 8).Bytes(),
                   std::nullopt,
                   "8 bits per sample; 16 or 24 are needed"},
        FormatCase{"BlockAlignBeforeValidBits",
                   [] {
                       // The 20 valid bits in 24-bit samples are the second fault, which must stay
                       // unreported.
                       auto file = WavBuilder().Riff().Extensible(2, 96000, 24, 20).Bytes();
                       // Overwrites the low byte of the field at body offset 12. Stereo 24-bit
                       // needs 2 * 3 = 6, so 8 is wrong; patching the finished bytes leaves the
                       // other fields as they were.
                       file[20 + 12] = 8; // block alignment
                       return file;
                   }(),
                   std::nullopt,
                   "8 bytes per sample frame; 6 are needed",
                   40}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

} // namespace
