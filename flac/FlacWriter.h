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

// The compression level of every file written (libFLAC's 0 to 8), that of the flac command's
// default; bench/flac_vs_command.sh measures its speed against the command's.
constexpr unsigned kCompressionLevel = 5;

// Why a FLAC file could not be started.
struct WriteFault
{
    enum class Kind
    {
        WriteFailed, // the target stream failed a write
        Refused,     // a format or tags a FLAC file can't hold; reason says which
    };
    Kind kind;
    std::string reason;
};

class Writer;

struct WriterOpenResult
{
    std::unique_ptr<Writer> writer; // null exactly when fault is set
    std::optional<WriteFault> fault;
};

// Encodes interleaved sample frames of signed integers into a FLAC file, block by block as they
// come, holding at most one FLAC frame of them. The file holds the stream information (with the
// MD5 signature of every sample and the count of sample frames, put in place by Finish), a seek
// table when the length is known beforehand, the comments and pictures given, and room to add
// tags later without rewriting the file. One thread at a time.
class Writer
{
public:
    // Writes the signature and the metadata at the target's current position, its first byte.
    // format gives channels, bits and rate, and in totalFrames the length to expect, 0 when
    // unknown; the target is the caller's, must outlive the writer, and be able to move back to
    // its first bytes for Finish. Refused for channels and bits that are Unsupported, a rate a
    // FLAC file can't state, or tags it can't hold (a picture's MIME type that is not printable
    // ASCII, a description that is not UTF-8).
    static WriterOpenResult
    Open(platform::ByteStream& target, const StreamFormat& format, const Tags& tags);

    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Encodes samples.size() / channels sample frames, channels interleaved. False once the
    // target has failed a write or a sample lay outside the range of the bits per sample (which
    // libFLAC refuses); the file is then of no use.
    bool Write(std::span<const std::int32_t> samples);

    // Encodes what is left and writes the stream information in place. False when a write
    // failed or any Write did. The target is left open, its position anywhere; nothing may be
    // written after it.
    bool Finish();

private:
    class Encoder;
    explicit Writer(std::unique_ptr<Encoder> encoder);
    std::unique_ptr<Encoder> encoder_;
};

} // namespace flac
