// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ByteStream.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace flac {

// One text of a WAV file's LIST/INFO chunk: its four-letter identifier and its bytes up to the
// first NUL.
struct InfoEntry
{
    std::string id;
    std::string text;

    friend bool operator==(const InfoEntry&, const InfoEntry&) = default;
};

// The texts of a LIST chunk's data (the bytes after its 8-byte header) when it is of the INFO
// form, in their order; empty for any other form. A sub-chunk that runs past the end is left out.
std::vector<InfoEntry> InfoEntries(std::span<const std::uint8_t> listData);

// What the INFO texts become in a FLAC file.
struct InfoComments
{
    std::vector<std::string> comments; // Vorbis comments "NAME=value", in the texts' order
    std::vector<std::string> leftOut;  // identifiers of the texts with no Vorbis name, in order
};

// The Vorbis comments for the INFO texts whose meaning has a Vorbis comment name (INAM to TITLE,
// IART to ARTIST, ...). Texts are taken as UTF-8 when they are valid UTF-8, else as Latin-1, the
// code page most such files were written in; empty texts are dropped.
InfoComments VorbisCommentsFromInfo(std::span<const InfoEntry> entries);

// VorbisCommentsFromInfo of the texts of every LIST/INFO chunk at the top level of a RIFF, RF64
// or BW64 file of fileSize bytes, in the file's order. Chunks cut short or larger than
// wave::kMaxKeptChunkSize are left out, as keeping the chunks leaves them out. Nullopt when it is
// none of those files or a read fails. Reads from the stream's first byte and leaves it anywhere.
std::optional<InfoComments> InfoCommentsOfWave(platform::ByteStream& stream,
                                               std::uint64_t fileSize);

} // namespace flac
