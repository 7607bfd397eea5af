// SPDX-License-Identifier: GPL-3.0-or-later
// FindChunk and ReadFormatChunk, the reading that the job's validation, the filter pass, the
// review and the source format summary share, on any bytes: checked against the chunk walk done
// plainly on the bytes themselves.

#include "MemoryFiles.h"
#include "platform/ByteStream.h"
#include "wave/FormatChunk.h"
#include "wave/Wave.h"

#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto* first = reinterpret_cast<const std::byte*>(data);
    auto stream =
        platform::OpenMemoryStream(std::make_shared<std::vector<std::byte>>(first, first + size));

    // Besides the identifiers the program looks for, the first chunk's own, so that a match at
    // every position is tried.
    char own[5] = "    ";
    if (size >= 16) {
        std::memcpy(own, data + 12, 4);
    }
    for (const char* id : {"fmt ", "data", "LIST", static_cast<const char*>(own)}) {
        const std::optional<std::uint32_t> declared = wave::FindChunk(*stream, id);
        const std::int64_t expected = fuzz::ReferenceChunk(data, size, id);
        if (expected < 0) {
            fuzz::Check(!declared && stream->Eof(), "a missing chunk leaves end-of-file set");
            continue;
        }
        fuzz::Check(!stream->Eof(), "a chunk found leaves end-of-file clear");
        fuzz::Check(declared == wave::ReadU32(data + expected - 4),
                    "the size returned is the one the chunk's header declares");
        fuzz::Check(stream->Position() == static_cast<std::uint64_t>(expected),
                    "the stream stands at the chunk's first data byte");
        std::uint8_t got[8];
        const std::size_t n = stream->Read(got, sizeof got);
        const std::size_t left = std::min<std::size_t>(sizeof got, size - expected);
        fuzz::Check(n == left && std::memcmp(got, data + expected, n) == 0,
                    "the chunk's data reads back as it stands in the file");
    }

    const auto format = wave::ReadFormatChunk(*stream);
    const auto expected =
        fuzz::ReferenceFormat(data, size, fuzz::ReferenceChunk(data, size, "fmt "));
    if (!expected) {
        fuzz::Check(!format, "no format chunk without 16 bytes of a \"fmt \" chunk");
    } else {
        const wave::FormatFields& f = expected->fields;
        fuzz::Check(format && format->bytes == expected->bytes &&
                        format->fields.formatTag == f.formatTag &&
                        format->fields.channels == f.channels &&
                        format->fields.sampleRate == f.sampleRate &&
                        format->fields.byteRate == f.byteRate &&
                        format->fields.blockAlign == f.blockAlign &&
                        format->fields.bitsPerSample == f.bitsPerSample,
                    "the format chunk read is the first \"fmt \" chunk's 16 format bytes and, for "
                    "the extensible form, what it declares and holds of the extension");
    }
    return 0;
}
