// SPDX-License-Identifier: GPL-3.0-or-later
// The FLAC reader on any bytes: whatever it opens, it decodes to samples within the range of
// the bits it states, never more sample frames than the file states, and lands where a seek asks;
// the top-level chunk list of the same bytes stays inside the file and in order.

#include "MemoryFiles.h"
#include "flac/FlacReader.h"
#include "platform/ByteStream.h"
#include "wave/ChunkList.h"

#include <algorithm>

namespace {

void ReadOn(flac::Reader& reader, std::size_t blockFrames, std::uint64_t most)
{
    const flac::StreamFormat& format = reader.Format();
    const std::int32_t top = (1 << (format.bitsPerSample - 1)) - 1;
    std::vector<std::int32_t> block(blockFrames * format.channels);
    for (std::uint64_t done = 0; done < most;) {
        const std::uint64_t before = reader.Position();
        const flac::ReadResult r = reader.Read(block);
        if (r.frames == 0) {
            return;
        }
        done += r.frames;
        fuzz::Check(reader.Position() == before + r.frames,
                    "the position moves by the frames read");
        fuzz::Check(format.totalFrames == 0 || reader.Position() <= format.totalFrames,
                    "no more sample frames than the file states");
        const auto n = static_cast<std::ptrdiff_t>(r.frames * format.channels);
        fuzz::Check(std::all_of(block.begin(),
                                block.begin() + n,
                                [&](std::int32_t s) { return s >= -top - 1 && s <= top; }),
                    "every sample lies within the range of its bits");
    }
}

void CheckChunks(platform::ByteStream& stream, std::size_t size)
{
    const std::optional<wave::ChunkList> list = wave::ListChunks(stream, size);
    if (!list) {
        return;
    }
    std::uint64_t next = wave::kRiffHeaderSize;
    for (const wave::ChunkEntry& c : list->chunks) {
        fuzz::Check(c.offset == next, "each chunk follows the one before, pad byte included");
        fuzz::Check(c.cutShort == (c.size > size - c.offset - wave::kChunkHeaderSize),
                    "a chunk is cut short exactly when the file ends inside it");
        next = c.offset + wave::kChunkHeaderSize + c.size + (c.size & 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto* first = reinterpret_cast<const std::byte*>(data);
    auto stream =
        platform::OpenMemoryStream(std::make_shared<std::vector<std::byte>>(first, first + size));
    CheckChunks(*stream, size);

    flac::OpenResult opened = flac::Reader::Open(*stream, size);
    if (!opened.reader) {
        fuzz::Check(opened.fault.has_value(), "a file not opened has its fault");
        return 0;
    }
    flac::Reader& reader = *opened.reader;
    // Enough sample frames to cover any file of this size that is not made of constant frames.
    const std::uint64_t most = 64 * std::uint64_t{size} + 65536;
    ReadOn(reader, 1 + size % 5000, most);
    const std::uint64_t total = reader.Format().totalFrames;
    if (total > 0) {
        const std::uint64_t at = total / 3;
        if (!reader.Seek(at)) {
            fuzz::Check(reader.Position() == at, "a seek lands on the sample frame asked for");
            ReadOn(reader, 1000, most);
        }
    }
    return 0;
}
