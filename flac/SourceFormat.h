// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "flac/FlacFormat.h"
#include "flac/FlacReader.h"
#include "platform/ByteStream.h"
#include "wave/FormatChunk.h"

#include <cstdint>
#include <optional>

namespace flac {

// The format of a source, WAV or FLAC, as the format rule decides on it. A source is FLAC by its
// signature, whatever its name.
struct SourceFormat
{
    // A WAV file's first "fmt " chunk, or the chunk a FLAC file's stream information makes;
    // nullopt when neither could be read.
    std::optional<wave::FormatChunk> chunk;
    std::optional<StreamFormat> flac; // set for a FLAC file that opened
    bool isFlac = false;              // the stream has the FLAC signature
    std::optional<ReadFault> fault;   // why a FLAC file did not open
};

// Reads the stream from its first byte and leaves it anywhere. A FLAC file is opened through the
// Reader, so every one of its metadata blocks is read; streamSize is the stream's length.
SourceFormat ReadSourceFormat(platform::ByteStream& stream, std::uint64_t streamSize);

} // namespace flac
