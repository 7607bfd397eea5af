// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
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

} // namespace flac
