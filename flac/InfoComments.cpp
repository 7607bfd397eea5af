// SPDX-License-Identifier: GPL-3.0-or-later
#include "flac/InfoComments.h"

#include "platform/Utf8.h"
#include "wave/ChunkList.h"
#include "wave/KeptChunks.h"
#include "wave/Wave.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace flac {

namespace {

// Turns the INFO texts of a WAV file into Vorbis comments. InfoCommentsOfWave reads each eligible
// LIST chunk whole into memory and has InfoEntries split it into pairs of identifier and text. The
// pairs of all chunks are joined in file order before VorbisCommentsFromInfo looks each up in
// kNames, so repeats survive: two IART texts give two ARTIST comments.
struct InfoName
{
    std::string_view id;
    std::string_view vorbis;
};

// Only identifiers whose meaning is that of the Vorbis name.
constexpr std::array<InfoName, 11> kNames = {{
    {"INAM", "TITLE"},
    {"IART", "ARTIST"},
    {"IPRD", "ALBUM"},
    {"ITRK", "TRACKNUMBER"},
    {"ICRD", "DATE"},
    {"IGNR", "GENRE"},
    {"ICMT", "COMMENT"},
    {"ICOP", "COPYRIGHT"},
    {"ISBJ", "DESCRIPTION"},
    {"ISFT", "ENCODER"},
    {"ILNG", "LANGUAGE"},
}};

bool IsUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = platform::Utf8Length(text, i);
        if (n == 0) {
            return false;
        }
        i += n;
    }
    return true;
}

std::string Utf8FromLatin1(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        // Where char is signed, a byte such as 0xE9 is negative and would pass the test for ASCII
        // below.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            // Latin-1 bytes equal their code points, so two bytes always suffice: 0xE9 becomes
            // 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

} // namespace

std::vector<InfoEntry> InfoEntries(std::span<const std::uint8_t> listData)
{
    std::vector<InfoEntry> entries;
    if (listData.size() < 4 || !std::equal(listData.begin(), listData.begin() + 4, "INFO")) {
        return entries;
    }
    std::size_t at = 4;
    // at never exceeds the size, so this unsigned subtraction can't wrap; the clamp at the loop's
    // end keeps it so.
    while (listData.size() - at >= 8) {
        const std::uint8_t* header = listData.data() + at;
        const std::uint32_t size = wave::ReadU32(header + 4);
        // Measured against what remains, since a sum with a size near 4 GiB could overflow a
        // 32-bit size_t. Entries already found are kept.
        if (size > listData.size() - at - 8) {
            break;
        }
        std::string text(reinterpret_cast<const char*>(header + 8), size);
        // A C string: what follows its NUL is padding.
        text.erase(std::min(text.find('\0'), text.size()));
        entries.push_back({std::string(reinterpret_cast<const char*>(header), 4), std::move(text)});
        // Sub-chunks of odd size are followed by a pad byte.
        at += 8 + size + (size & 1);
        // The last pad byte may be missing: in 17 bytes, a 5-byte text at 4 moves at to 18, which
        // is brought back to 17.
        at = std::min(at, listData.size());
    }
    return entries;
}

InfoComments VorbisCommentsFromInfo(std::span<const InfoEntry> entries)
{
    InfoComments out;
    for (const InfoEntry& e : entries) {
        const auto name = std::find_if(
            kNames.begin(), kNames.end(), [&](const InfoName& n) { return n.id == e.id; });
        if (name == kNames.end()) {
            // Reported even when its text is empty, whereas an empty text with a known identifier
            // vanishes without trace.
            out.leftOut.push_back(e.id);
        } else if (!e.text.empty()) {
            out.comments.push_back(std::string(name->vorbis) + "=" +
                                   (IsUtf8(e.text) ? e.text : Utf8FromLatin1(e.text)));
        }
    }
    return out;
}

std::optional<InfoComments> InfoCommentsOfWave(platform::ByteStream& stream, std::uint64_t fileSize)
{
    const std::optional<wave::ChunkList> list = wave::ListChunks(stream, fileSize);
    if (!list) {
        return std::nullopt;
    }
    std::vector<InfoEntry> entries;
    for (const wave::ChunkEntry& chunk : list->chunks) {
        // The size limit is tested before the buffer is allocated, so a huge size in the file
        // can't claim that much memory.
        if (!std::equal(chunk.id.begin(), chunk.id.end(), "LIST") || chunk.cutShort ||
            chunk.size > wave::kMaxKeptChunkSize) {
            continue;
        }
        std::vector<std::uint8_t> data(static_cast<std::size_t>(chunk.size));
        // Chunk offsets count from the first byte but the seek is relative, so each one starts
        // from a rewound stream.
        stream.Rewind();
        if (!stream.SeekRelative(
                static_cast<std::int64_t>(chunk.offset + wave::kChunkHeaderSize)) ||
            stream.Read(data.data(), data.size()) < data.size()) {
            // One failed read gives up the texts of earlier chunks too, so a partial result is
            // never taken for a full one.
            return std::nullopt;
        }
        const std::vector<InfoEntry> texts = InfoEntries(data);
        entries.insert(entries.end(), texts.begin(), texts.end());
    }
    return VorbisCommentsFromInfo(entries);
}

} // namespace flac
