// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged, refused and unreadable FLAC files: each is reported with its reason, and no sample of
// a damaged frame is handed out.
#include "FlacFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

namespace {

using namespace flac_testing;

// Encodes a sound file in memory, breaks it in one known way and checks what the reader reports
// and what it handed out before that. The parameter table pairs each damage with the expected kind
// of fault, the wording of its reason and whether Open still succeeds. Separate tests cover a
// stream whose reads fail and a reader that is moved with Seek after a fault. The helpers that
// change STREAMINFO work on the finished file, so the audio frames stay as they were encoded.
constexpr std::size_t kFrames = 100000;
// STREAMINFO's data follows "fLaC" and its block header; 10 bytes into it, a big-endian 64-bit
// word holds the rate (20 bits), channels - 1 (3), bits - 1 (5) and the length (36), then the
// 16 bytes of the MD5 signature.
constexpr std::size_t kInfoWord = 8 + 10;
constexpr std::size_t kMd5 = kInfoWord + 8;

// Gathers the eight bytes into a number, most significant first, lets change edit it, and writes
// it back from the last byte to the first, as the lowest byte is taken off each time. The file
// must hold at least 26 bytes.
void PatchInfoWord(Bytes& file, const std::function<std::uint64_t(std::uint64_t)>& change)
{
    std::uint64_t word = 0;
    for (int i = 0; i < 8; ++i) {
        word = word << 8 | static_cast<std::uint8_t>(file[kInfoWord + i]);
    }
    word = change(word);
    for (int i = 7; i >= 0; --i, word >>= 8) {
        file[kInfoWord + i] = static_cast<std::byte>(word & 0xFF);
    }
}

// The channel field sits above the 36 bits of length and 5 of sample size, so at bit 41, and holds
// the count less one: 3 channels are stored as 2. The mask clears the old value first and leaves
// the rate and the other fields alone.
void SetChannels(Bytes& file, unsigned channels)
{
    PatchInfoWord(file, [&](std::uint64_t w) {
        return (w & ~(std::uint64_t{7} << 41)) | (std::uint64_t{channels - 1} << 41);
    });
}

// The five bits just above the 36-bit length hold the sample size less one, so 20 bits are stored
// as 19 and 24 as 23.
void SetBits(Bytes& file, unsigned bits)
{
    PatchInfoWord(file, [&](std::uint64_t w) {
        return (w & ~(std::uint64_t{31} << 36)) | (std::uint64_t{bits - 1} << 36);
    });
}

// One row of the table. The name becomes part of the test's name through PrintTo, so it may hold
// only letters, digits and underscores. The damage function edits the encoded file in place and
// may also resize it.
struct Damage
{
    const char* name;
    std::function<void(Bytes&)> damage;
    flac::ReadFault::Kind kind;
    std::string reason; // a regular expression
    bool opens;         // the fault comes from Read, not from Open
};

void PrintTo(const Damage& c, std::ostream* os)
{
    *os << c.name;
}

class FlacDamage : public testing::TestWithParam<Damage>
{
};

TEST_P(FlacDamage, IsReportedWithItsReason)
{
    const Damage& c = GetParam();
    const Samples samples = Signal(2, 16, kFrames);
    Bytes file = Encode({2, 16, 44100, kFrames}, samples);
    c.damage(file);

    const Decoded d = DecodeAll(file, 1000);
    ASSERT_TRUE(d.fault) << "read " << d.samples.size() / 2 << " frames without a fault";
    EXPECT_EQ(d.fault->kind, c.kind);
    // regex_match has to cover the whole reason, not a part of it, which is why the table escapes
    // the brackets around CRC.
    EXPECT_TRUE(std::regex_match(d.fault->reason, std::regex(c.reason))) << d.fault->reason;
    EXPECT_EQ(d.format.has_value(), c.opens);
    // What was handed out before the fault is the file's own, never a damaged frame's.
    ASSERT_LE(d.samples.size(), samples.size());
    // The length check above keeps this comparison inside the source samples, as the
    // three-iterator form trusts the second range to be long enough.
    EXPECT_TRUE(std::equal(d.samples.begin(), d.samples.end(), samples.begin()));
    std::smatch at;
    // When a reason names a position, that number must equal the sample frames handed out. The two
    // alternatives capture into different groups, so the one that matched is picked. Reasons
    // without a position, such as the MD5 one, skip this.
    if (std::regex_search(d.fault->reason, at, std::regex("at sample frame (\\d+)|: (\\d+) of"))) {
        EXPECT_EQ(std::to_string(d.samples.size() / 2), at[1].matched ? at[1].str() : at[2].str());
    }
}

using Kind = flac::ReadFault::Kind;

// The places are chosen to reach different stages. Half the size and three fifths of it fall among
// the audio frames, so the patterns demand a position above 0. A cut at 30 bytes falls inside
// STREAMINFO, which ends at 4 + 4 + 34 = 42. 24 bits is a supported size, so that file opens and
// the mismatch shows only at its first frame, while 3 channels or 20 bits are refused by Open.
INSTANTIATE_TEST_SUITE_P(
    Faults,
    FlacDamage,
    testing::Values(
        Damage{"FlippedByteInAFrame",
               [](Bytes& f) { f[f.size() / 2] ^= std::byte{0x01}; },
               Kind::Damaged,
               "a FLAC frame with a wrong checksum \\(CRC\\) at sample frame [1-9][0-9]*",
               true},
        Damage{"WrongMd5",
               [](Bytes& f) { f[kMd5 + 5] ^= std::byte{0x40}; },
               Kind::Damaged,
               "a FLAC file whose samples don't match its MD5 signature",
               true},
        Damage{"CutInAFrame",
               [](Bytes& f) { f.resize(f.size() * 3 / 5); },
               Kind::Damaged,
               "a FLAC file cut short: [1-9][0-9]* of its 100000 sample frames are there",
               true},
        Damage{"CutInTheMetadata",
               [](Bytes& f) { f.resize(30); },
               Kind::Damaged,
               "a FLAC file whose stream information can't be read",
               false},
        Damage{"ThreeChannels",
               [](Bytes& f) { SetChannels(f, 3); },
               Kind::Unsupported,
               "3 channels; 1 or 2 are needed",
               false},
        Damage{"TwentyBits",
               [](Bytes& f) { SetBits(f, 20); },
               Kind::Unsupported,
               "20 bits per sample; 16 or 24 are needed",
               false},
        Damage{"FramesOfOtherBitsThanStated",
               [](Bytes& f) { SetBits(f, 24); },
               Kind::Damaged,
               "a FLAC frame of other channels or bits than its file at sample frame 0",
               true},
        Damage{"AWavFile",
               [](Bytes& f) {
                   f.assign(44, std::byte{0});
                   std::copy_n(reinterpret_cast<const std::byte*>("RIFF"), 4, f.begin());
               },
               Kind::Unsupported,
               "not a FLAC file",
               false},
        Damage{"Empty", [](Bytes& f) { f.clear(); }, Kind::Unsupported, "not a FLAC file", false}),
    testing::PrintToStringParamName());

// Reads fail from a given offset on.
class FailingReads : public platform::StreamBackend
{
public:
    FailingReads(Bytes bytes, std::uint64_t failFrom)
        : bytes_(std::move(bytes))
        , failFrom_(failFrom)
    {}

    // A read fails as a whole when any of its bytes lies past the limit: with a limit of 100, 20
    // bytes from offset 90 give -1, not the first 10. A limit of 0 fails every read that asks for
    // data.
    std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override
    {
        if (offset + size > failFrom_) {
            return -1;
        }
        // At or past the end the count is 0, and a read that crosses the end is cut to what is
        // left, so an end of file stays distinct from the -1 of a failure.
        const std::size_t n =
            offset >= bytes_.size() ? 0 : std::min<std::uint64_t>(size, bytes_.size() - offset);
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset),
                    n,
                    static_cast<std::byte*>(buffer));
        return static_cast<std::int64_t>(n);
    }

    bool WriteAt(std::uint64_t, const void*, std::size_t) override { return false; }

private:
    Bytes bytes_;
    std::uint64_t failFrom_;
};

TEST(FlacReadError, IsAReadFailureNotDamage)
{
    const Bytes file = Encode({1, 24, 48000, kFrames}, Signal(1, 24, kFrames));

    platform::ByteStream fromStart(std::make_unique<FailingReads>(file, 0));
    const flac::OpenResult none = flac::Reader::Open(fromStart, file.size());
    ASSERT_FALSE(none.reader);
    EXPECT_EQ(none.fault->kind, Kind::ReadFailed);

    // The metadata lies in the first half, so Open succeeds and the failure comes only while
    // samples are read.
    platform::ByteStream midway(std::make_unique<FailingReads>(file, file.size() / 2));
    flac::OpenResult opened = flac::Reader::Open(midway, file.size());
    ASSERT_TRUE(opened.reader);
    std::optional<flac::ReadFault> fault;
    const Samples got = ReadRest(*opened.reader, 4096, fault);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->kind, Kind::ReadFailed);
    // The signal is mono, so the number of samples is also the number of sample frames.
    EXPECT_LT(got.size(), kFrames);
}

// A fault ends the read, not the reader: the review window moves elsewhere and reads on.
TEST(FlacDamageThenSeek, ReadsOnWhereTheFileIsSound)
{
    const Samples samples = Signal(2, 16, kFrames);
    Bytes file = Encode({2, 16, 44100, kFrames}, samples);
    file[file.size() / 2] ^= std::byte{0x01};
    auto stream = platform::OpenMemoryStream(std::make_shared<Bytes>(file));
    flac::OpenResult opened = flac::Reader::Open(*stream, file.size());
    ASSERT_TRUE(opened.reader);
    std::optional<flac::ReadFault> fault;
    // ReadRest returns interleaved samples, so half their number is the stereo frame at which the
    // reading stopped.
    const std::size_t before = ReadRest(*opened.reader, 1000, fault).size() / 2;
    ASSERT_TRUE(fault);

    ASSERT_FALSE(opened.reader->Seek(1000));
    Samples block(2 * 100);
    ASSERT_EQ(opened.reader->Read(block).frames, 100u);
    // Sample frame 1000 of a stereo signal starts at interleaved index 2 * 1000 = 2000.
    EXPECT_TRUE(std::equal(block.begin(), block.end(), samples.begin() + 2000));

    // The fault stopped the reading at the start of the damaged frame, so a target 8192 sample
    // frames further on is clear of it as long as a FLAC frame holds no more than that.
    ASSERT_FALSE(opened.reader->Seek(before + 4096 * 2));
    // ReadRest assigns the fault at a normal end too, so the one left from the first read is
    // cleared here.
    const Samples rest = ReadRest(*opened.reader, 1000, fault);
    EXPECT_FALSE(fault);
    // The form with four iterators also compares lengths, so a read that ended early would fail.
    EXPECT_TRUE(std::equal(rest.begin(),
                           rest.end(),
                           samples.begin() + 2 * static_cast<std::ptrdiff_t>(before + 4096 * 2),
                           samples.end()));
}

} // namespace
