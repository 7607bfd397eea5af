// SPDX-License-Identifier: GPL-3.0-or-later
#include "flac/SourceFormat.h"

namespace flac {

// Tells FLAC from WAV by signature, then takes the format chunk from the WAV file itself or builds
// it from what the opened Reader reports.
SourceFormat ReadSourceFormat(platform::ByteStream& stream, std::uint64_t streamSize)
{
    SourceFormat source;
    source.isFlac = HasFlacSignature(stream);
    // Both branches need the first byte again after the signature check.
    stream.Rewind();
    if (!source.isFlac) {
        source.chunk = wave::ReadFormatChunk(stream);
        return source;
    }
    OpenResult opened = Reader::Open(stream, streamSize);
    if (!opened.reader) {
        source.fault = std::move(opened.fault);
        return source;
    }
    source.flac = opened.reader->Format();
    source.chunk = FormatChunkOf(*source.flac);
    return source;
}

} // namespace flac
