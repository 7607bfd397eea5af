// SPDX-License-Identifier: GPL-3.0-or-later
// A WAV file's LIST/INFO texts as Vorbis comments: the names that match, their text in UTF-8.
#include "flac/InfoComments.h"

#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds LIST/INFO data by hand and follows it through the conversion: raw chunk bytes to entries
// of id and text, entries to Vorbis comments, and at last a whole WAV file to comments in one
// call. SubChunk and List make the bytes, with the size in little-endian order and a pad byte
// after an odd length that the size doesn't count. Ids without a matching comment name are
// expected in a separate list, so that a caller can tell what was left out.
std::vector<std::uint8_t> SubChunk(const std::string& id, const std::string& text)
{
    std::vector<std::uint8_t> out(id.begin(), id.end());
    const auto size = static_cast<std::uint32_t>(text.size());
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    }
    out.insert(out.end(), text.begin(), text.end());
    if (size % 2 != 0) {
        out.push_back(0);
    }
    return out;
}

// Gives only the chunk's data, the form followed by its entries. The LIST id and size aren't
// included, since InfoEntries takes the data alone and WavBuilder's Chunk is given the id
// separately.
std::vector<std::uint8_t> List(const std::string& form,
                               const std::vector<std::vector<std::uint8_t>>& subs)
{
    std::vector<std::uint8_t> out(form.begin(), form.end());
    for (const auto& s : subs) {
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

TEST(InfoEntries, ReadsEachTextToItsNulAndSkipsPadBytes)
{
    // The explicit lengths keep the NULs in the strings, which a plain literal would lose. "Side
    // A" with its NUL has 7 bytes and so gets a pad byte too, and "odd" and "1971" have no NUL at
    // all, so their text ends with the stated size.
    const auto list = List("INFO",
                           {SubChunk("INAM", std::string("Side A\0", 7)),
                            SubChunk("IART", std::string("Trio\0\0\0\0", 8)),
                            SubChunk("ICMT", "odd"),
                            SubChunk("ICRD", "1971")});
    EXPECT_EQ(flac::InfoEntries(list),
              (std::vector<flac::InfoEntry>{
                  {"INAM", "Side A"}, {"IART", "Trio"}, {"ICMT", "odd"}, {"ICRD", "1971"}}));
}

TEST(InfoEntries, LeavesOutWhatRunsPastTheEndAndOtherForms)
{
    auto list = List("INFO", {SubChunk("INAM", "Kept"), SubChunk("IART", "Cut off")});
    // "Cut off" has 7 bytes and a pad byte. Taking away one byte would remove only the padding;
    // the second takes a letter, so the entry now states more than is there and is dropped whole,
    // not shortened.
    list.resize(list.size() - 2);
    EXPECT_EQ(flac::InfoEntries(list), (std::vector<flac::InfoEntry>{{"INAM", "Kept"}}));
    EXPECT_TRUE(flac::InfoEntries(List("adtl", {SubChunk("labl", "x")})).empty());
    // Two bytes are too few even for the form's name, and the result is simply empty.
    EXPECT_TRUE(flac::InfoEntries(std::vector<std::uint8_t>{'I', 'N'}).empty());
}

TEST(VorbisCommentsFromInfo, MapsTheNamesThatMatchInOrder)
{
    // Two entries near the end test special cases. The empty INAM gives neither a comment nor a
    // place in leftOut, and the later INAM adds a second TITLE instead of replacing the first.
    const std::vector<flac::InfoEntry> entries = {{"INAM", "Title"},
                                                  {"IART", "Artist"},
                                                  {"ICMT", "Comment"},
                                                  {"ICRD", "1970-05-01"},
                                                  {"IGNR", "Jazz"},
                                                  {"IPRD", "Album"},
                                                  {"ITRK", "3"},
                                                  {"ICOP", "(c) 1970"},
                                                  {"ISFT", "Recorder"},
                                                  {"ILNG", "de"},
                                                  {"ISBJ", "Live set"},
                                                  {"IKEY", "vinyl"},
                                                  {"IENG", "Someone"},
                                                  {"INAM", ""},
                                                  {"INAM", "Second title"}};
    const flac::InfoComments out = flac::VorbisCommentsFromInfo(entries);
    EXPECT_EQ(out.comments,
              (std::vector<std::string>{"TITLE=Title",
                                        "ARTIST=Artist",
                                        "COMMENT=Comment",
                                        "DATE=1970-05-01",
                                        "GENRE=Jazz",
                                        "ALBUM=Album",
                                        "TRACKNUMBER=3",
                                        "COPYRIGHT=(c) 1970",
                                        "ENCODER=Recorder",
                                        "LANGUAGE=de",
                                        "DESCRIPTION=Live set",
                                        "TITLE=Second title"}));
    // Only ids are kept here, without their texts, in the order in which they came.
    EXPECT_EQ(out.leftOut, (std::vector<std::string>{"IKEY", "IENG"}));
}

TEST(VorbisCommentsFromInfo, KeepsUtf8AndConvertsLatin1)
{
    const std::vector<flac::InfoEntry> entries = {
        {"INAM", "Caf\xC3\xA9"},       // UTF-8
        {"IART", "Caf\xE9 M\xFCller"}, // Latin-1
        {"ICMT", "\xED\xA0\x80"},      // a surrogate: not UTF-8, so Latin-1
        {"IGNR", "\xC0\xAF"},          // an overlong form: not UTF-8
    };
    // A text that isn't valid UTF-8 is converted as a whole, byte by byte. Latin-1 E9 is U+00E9
    // and becomes C3 A9, and the three bytes ED A0 80 become three characters of two bytes each.
    // The first text is already valid and must not be converted a second time.
    EXPECT_EQ(flac::VorbisCommentsFromInfo(entries).comments,
              (std::vector<std::string>{"TITLE=Caf\xC3\xA9",
                                        "ARTIST=Caf\xC3\xA9 M\xC3\xBCller",
                                        "COMMENT=\xC3\xAD\xC2\xA0\xC2\x80",
                                        "GENRE=\xC3\x80\xC2\xAF"}));
}

std::optional<flac::InfoComments> OfWave(const std::vector<std::uint8_t>& file)
{
    // The vector is built from a pair of pointers because its elements are std::byte while the
    // file's are std::uint8_t; the bytes are copied, so the stream doesn't depend on the argument.
    auto stream = platform::OpenMemoryStream(std::make_shared<std::vector<std::byte>>(
        reinterpret_cast<const std::byte*>(file.data()),
        reinterpret_cast<const std::byte*>(file.data() + file.size())));
    return flac::InfoCommentsOfWave(*stream, file.size());
}

// Every LIST/INFO chunk of the file counts, before the data or after it, in the file's order;
// LIST chunks of other forms and one cut short by the file's end give nothing.
TEST(InfoCommentsOfWave, TakesEveryInfoListInTheFilesOrder)
{
    const std::vector<std::uint8_t> samples(400, 0);
    auto file = testing_support::WavBuilder()
                    .Riff()
                    .Chunk("LIST", List("INFO", {SubChunk("INAM", "Side A")}))
                    .StereoPcm16()
                    .Chunk("LIST", List("adtl", {SubChunk("labl", "marker")}))
                    .Chunk("data", samples)
                    .Chunk("LIST", List("INFO", {SubChunk("IART", "Trio"), SubChunk("IKEY", "k")}))
                    .Chunk("LIST", List("INFO", {SubChunk("ICMT", "cut off")}))
                    .Bytes();
    // The last LIST chunk ends in a 7-byte text and its pad byte, so this takes the pad and one
    // letter. The chunk then reaches past the end of the file, and its ICMT must not appear in the
    // result.
    file.resize(file.size() - 2);
    const std::optional<flac::InfoComments> out = OfWave(file);
    ASSERT_TRUE(out);
    // The two INFO lists lie on either side of the data chunk and are joined into one result,
    // leftOut included.
    EXPECT_EQ(out->comments, (std::vector<std::string>{"TITLE=Side A", "ARTIST=Trio"}));
    EXPECT_EQ(out->leftOut, (std::vector<std::string>{"IKEY"}));

    const auto plain =
        OfWave(testing_support::WavBuilder().Riff().StereoPcm16().Chunk("data", samples).Bytes());
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->comments.empty());
    // A WAV file without INFO gives an empty set of comments, but a file that isn't a WAV gives no
    // result at all, so the two can be told apart.
    EXPECT_FALSE(OfWave({'f', 'L', 'a', 'C', 0, 0, 0, 0, 0, 0, 0, 0}));
}

} // namespace
