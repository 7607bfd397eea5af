// SPDX-License-Identifier: GPL-3.0-or-later
// A job asked to keep the source's other chunks: every one of them, in its order and byte for
// byte, around the same samples as without; the fact chunk stated afresh; and without the option
// today's target.

#include "EngineFixtures.h"
#include "wave/ChunkList.h"
#include "wave/Wave.h"

#include <gtest/gtest.h>

#include <string>

namespace engine_test {
namespace {

using testing_support::MusicWithClicks;
using testing_support::WavBuilder;

// Builds a WAV source with extra chunks, runs it through a whole job twice, without and with the
// option to keep chunks, and takes the first target as the measure for the second. Text turns
// strings into chunk contents, and Job passes the source on with the pass count of the test's
// parameter. Both source and target are then listed with ListChunks, so that chunks can be paired
// by id and compared by their place in each file.
std::vector<std::uint8_t> Text(const std::string& text)
{
    return {text.begin(), text.end()};
}

class KeptChunks : public testing::TestWithParam<int> // the job's passes
{
protected:
    std::vector<std::uint8_t> Job(const std::vector<std::uint8_t>& source, bool keep)
    {
        return TargetOfJob(dir, source, GetParam(), keep);
    }

    TempDir dir;
    ScriptedServices services;
};

// A broadcast-wave source as archives hold it: metadata before the format and the data, a fact
// chunk of a wrong count, cue points and a list and an unknown chunk of odd size after the data.
TEST_P(KeptChunks, EveryChunkInItsOrderByteForByte)
{
    const auto frames = MusicWithClicks(30000, {700, 20000}, {9000});
    const std::vector<std::uint8_t> canonical = testing_support::CanonicalWav(frames);
    // The canonical header takes 44 bytes, so this leaves the bare sample bytes, 4 for each of the
    // 30000 frames.
    const std::vector<std::uint8_t> samples(canonical.begin() + 44, canonical.end());
    const std::vector<std::uint8_t> bext(602, 0x42);
    const auto ixml = Text("<BWFXML><PROJECT>Side A</PROJECT></BWFXML>");
    const auto info = Text("INFOINAM\x06\0\0\0Title\0ISFT\x05\0\0\0Tool\0\0");
    const std::vector<std::uint8_t> cue = {1, 0, 0,   0,   1,    0,    0, 0, 0x10, 0x27,
                                           0, 0, 'd', 'a', 't',  'a',  0, 0, 0,    0,
                                           0, 0, 0,   0,   0x10, 0x27, 0, 0};
    const auto unknown = Text("odd");
    const std::vector<std::uint8_t> source = WavBuilder()
                                                 .Riff()
                                                 .Chunk("bext", bext)
                                                 .Chunk("iXML", ixml)
                                                 .StereoPcm16()
                                                 .Chunk("fact", {1, 2, 3, 4})
                                                 .Chunk("LIST", info)
                                                 .Chunk("data", samples)
                                                 .Chunk("cue ", cue)
                                                 .Chunk("abcd", unknown)
                                                 .Bytes();
    // The plain job must not see the extra chunks at all: its target has to equal that of a source
    // with nothing but format and data.
    const std::vector<std::uint8_t> plain = Job(source, false);
    EXPECT_EQ(plain, Job(canonical, false)) << "without the option, today's target";

    const std::vector<std::uint8_t> target = Job(source, true);
    auto stream = platform::OpenMemoryStream(std::make_shared<std::vector<std::byte>>(
        reinterpret_cast<const std::byte*>(target.data()),
        reinterpret_cast<const std::byte*>(target.data() + target.size())));
    const auto list = wave::ListChunks(*stream, target.size());
    ASSERT_TRUE(list);
    std::string order;
    for (const wave::ChunkEntry& c : list->chunks) {
        order += std::string(c.id.begin(), c.id.end()) + "|";
        EXPECT_FALSE(c.cutShort);
    }
    // The format and fact chunks move to the front, although bext and iXML precede them in the
    // source. The others keep their order among themselves.
    EXPECT_EQ(order, "fmt |fact|bext|iXML|LIST|data|cue |abcd|");
    // The RIFF size at byte 4 counts what follows it, so the 8 bytes of the id and the size field
    // itself are left out.
    EXPECT_EQ(wave::ReadU32(target.data() + 4), target.size() - 8);
    // An entry's offset points at the chunk's id, so the bytes compared are the 8-byte header and
    // the contents. A pad byte is not among them.
    const auto bytesOf = [](const std::vector<std::uint8_t>& file, const wave::ChunkEntry& c) {
        return std::vector<std::uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(c.offset),
                                         file.begin() +
                                             static_cast<std::ptrdiff_t>(c.offset + 8 + c.size));
    };
    auto sourceStream = platform::OpenMemoryStream(std::make_shared<std::vector<std::byte>>(
        reinterpret_cast<const std::byte*>(source.data()),
        reinterpret_cast<const std::byte*>(source.data() + source.size())));
    const auto sourceList = wave::ListChunks(*sourceStream, source.size());
    ASSERT_TRUE(sourceList);
    for (const wave::ChunkEntry& c : list->chunks) {
        const std::string id(c.id.begin(), c.id.end());
        if (id == "fact") {
            EXPECT_EQ(c.size, 4u);
            EXPECT_EQ(wave::ReadU32(target.data() + c.offset + 8), frames.size())
                << "the fact chunk states the frames written";
        } else if (id == "data") {
            // The plain target's data chunk begins at byte 36 of its 44-byte header, so its id and
            // size are compared along with the samples.
            EXPECT_EQ(bytesOf(target, c),
                      std::vector<std::uint8_t>(plain.begin() + 36, plain.end()))
                << "the same samples as without the option";
        } else {
            // Each id occurs once in the source, so a chunk finds one partner. An id without a
            // partner would pass here unnoticed; the order check above rules that out.
            for (const wave::ChunkEntry& s : sourceList->chunks) {
                if (s.id == c.id) {
                    EXPECT_EQ(bytesOf(target, c), bytesOf(source, s)) << id;
                }
            }
        }
    }
    // The last chunk takes 8 + 3 = 11 bytes and needs one more to end evenly. As bytesOf leaves
    // padding out, the file's size has to show it.
    EXPECT_EQ(target.size() % 2, 0u) << "the odd last chunk keeps its pad byte";
}

INSTANTIATE_TEST_SUITE_P(Wave, KeptChunks, testing::Values(1, 2));

} // namespace
} // namespace engine_test
