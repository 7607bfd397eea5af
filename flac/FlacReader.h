// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "flac/FlacFormat.h"
#include "platform/ByteStream.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace flac {

// Why a FLAC file could not be opened or read on.
struct ReadFault
{
    enum class Kind
    {
        ReadFailed,  // the stream reported a read error: the file, not its contents
        Damaged,     // the contents are not a whole, sound FLAC file
        Unsupported, // a sound FLAC file of a format not processed
    };
    Kind kind;
    std::string reason; // what was found, e.g. "a FLAC frame with a wrong checksum (CRC) at ..."
};

// What a Read gave: frames > 0, or 0 and no fault at the end of the stream, or 0 and the fault
// that stopped it. Frames already handed out before a fault are not taken back.
struct ReadResult
{
    std::size_t frames = 0;
    std::optional<ReadFault> fault;
};

class Reader;

struct OpenResult
{
    std::unique_ptr<Reader> reader; // null exactly when fault is set
    std::optional<ReadFault> fault;
};

// Decodes a FLAC file in blocks, as interleaved sample frames of signed integers (16-bit
// samples from -32768 to 32767, 24-bit ones from -8388608 to 8388607), holding at most one FLAC
// frame (65535 sample frames) beyond what the caller asks for. A read from the first sample frame
// to the last, with no Seek, ends with the check of the MD5 signature; a file whose signature is
// unset (all zero bytes) has nothing to check. Any damage is a fault: no frame that fails its
// checksum is handed out, and a stream that ends before the sample frames its stream information
// states is cut short. One thread at a time.
class Reader
{
public:
    // Reads the signature and every metadata block up to the first frame: refused with a fault
    // when it is not a FLAC file, its metadata can't be read, or its format is Unsupported.
    // stream is the caller's and must outlive the reader; streamSize is its length in bytes,
    // which the search for a sample frame and the end of the stream are told by. Reads from the
    // stream's first byte.
    static OpenResult Open(platform::ByteStream& stream, std::uint64_t streamSize);

    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    const StreamFormat& Format() const;
    // The comments and pictures of the file, for a Writer to carry on.
    const flac::Tags& Tags() const;

    // The sample frame the next Read begins at.
    std::uint64_t Position() const;

    // Decodes up to out.size() / channels sample frames into out, channels interleaved; out
    // holds one sample frame at least.
    ReadResult Read(std::span<std::int32_t> out);

    // Moves to sample frame `frame` (0 to the frames the file states, the end included), so that
    // the next Read begins there; needs a file that states its length. Once moved, the MD5
    // signature is no longer checked. After a fault, a Seek that succeeds reads on from there.
    std::optional<ReadFault> Seek(std::uint64_t frame);

private:
    class Decoder;
    explicit Reader(std::unique_ptr<Decoder> decoder);
    std::unique_ptr<Decoder> decoder_;
};

} // namespace flac
