// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/WavAudio.h"

#include "flac/FlacFormat.h"
#include "flac/PcmBytes.h"
#include "platform/FileServices.h"
#include "wave/ChunkList.h"
#include "wave/FormatRule.h"
#include "wave/Int24.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace review {

namespace {

// Gives access by frame number to the audio of a WAVE or FLAC file, as stored bytes or as pairs of
// floats. Open goes by the signature: FLAC is handed to OpenFlac, which keeps a decoder in flac_,
// and anything else must have a RIFF, RF64 or BW64 header with readable format and data chunks.
// ReadBytes then hides the difference by packing decoded FLAC samples into bytes, so DecodeFrames
// serves both kinds. Reads move one stream and share buffers, so an object must not be read from
// two threads at once.
constexpr float kInt16Scale = 1.0f / 32768.0f;
// Full scale for 24 bits is 2 to the power 23: -8388608 becomes -1 and 8388607 comes out just
// below 1.
constexpr float kInt24Scale = 1.0f / 8388608.0f;

float Sample16(const std::uint8_t* p)
{
    // The cast brings the sign back: the bytes FF FF read as 65535 and become -1.
    return static_cast<std::int16_t>(wave::ReadU16(p)) * kInt16Scale;
}

float Sample24(const std::uint8_t* p)
{
    return static_cast<float>(wave::ReadInt24(p)) * kInt24Scale;
}

// Non-finite samples are drawn as silence: a waveform has no place for them.
float SampleFloat(const std::uint8_t* p)
{
    const float value = std::bit_cast<float>(wave::ReadU32(p));
    return std::isfinite(value) ? value : 0.0f;
}

} // namespace

bool IsReadable(const wave::FormatChunk& format)
{
    return wave::DecideFormat(format).layout.has_value();
}

void DecodeFrames(const wave::FormatFields& format,
                  const std::uint8_t* bytes,
                  std::size_t count,
                  Frame* out)
{
    const unsigned sampleBytes = format.bitsPerSample / 8u;
    // The width alone picks the decoder, once per call: 4 bytes are read as float, 3 as a 24-bit
    // integer, and the rest as 16-bit.
    float (*const sample)(const std::uint8_t*) = sampleBytes == 4   ? SampleFloat
                                                 : sampleBytes == 3 ? Sample24
                                                                    : Sample16;
    const std::size_t frameBytes = format.blockAlign;
    const std::size_t right = format.channels == 2 ? sampleBytes : 0; // mono: heard on both sides
    for (std::size_t i = 0; i < count; ++i, bytes += frameBytes) {
        out[i] = Frame{sample(bytes), sample(bytes + right)};
    }
}

std::unique_ptr<WavAudio> WavAudio::Open(const std::string& path, OpenError* why)
{
    const auto fail = [why](OpenError error) {
        if (why != nullptr) {
            *why = error;
        }
        return nullptr;
    };
    auto stream = platform::Files().OpenRead(path);
    if (!stream) {
        return fail(OpenError::CannotOpen);
    }
    if (flac::HasFlacSignature(*stream)) {
        stream->Rewind();
        return OpenFlac(std::move(stream), platform::Files().FileSize(path).value_or(0), why);
    }
    stream->Rewind();
    std::uint8_t riff[wave::kRiffHeaderSize];
    const auto form = [&riff](const char* id) { return std::memcmp(riff, id, 4) == 0; };
    // The form name stands at byte 0 and WAVE at byte 8; the size field between them is not looked
    // at.
    if (stream->Read(riff, sizeof riff) != sizeof riff ||
        !(form("RIFF") || form("RF64") || form("BW64")) || std::memcmp(riff + 8, "WAVE", 4) != 0) {
        return fail(OpenError::NotWave);
    }
    const auto chunk = wave::ReadFormatChunk(*stream);
    if (!chunk) {
        return fail(OpenError::NotWave);
    }
    if (!IsReadable(*chunk)) {
        return fail(OpenError::FormatNotReadable);
    }
    const wave::FormatFields* format = &chunk->fields;
    const std::optional<std::uint64_t> dataSize = wave::FindSizedChunk(*stream, "data");
    if (!dataSize) {
        return fail(OpenError::NotWave);
    }
    const std::uint64_t dataOffset = stream->Position();
    // If the size cannot be had, it is taken to end where the data begins, and the file opens with
    // no frames.
    const std::uint64_t fileSize = platform::Files().FileSize(path).value_or(dataOffset);
    const std::uint64_t held = fileSize > dataOffset ? fileSize - dataOffset : 0;
    // The header may promise more than the file holds, as when a recording was cut off. With 1000
    // bytes stated, 602 held and 4-byte frames, 602 / 4 gives 150 frames and the last 2 bytes are
    // left out.
    const std::uint64_t bytes = std::min<std::uint64_t>(*dataSize, held);
    return std::unique_ptr<WavAudio>(
        new WavAudio(std::move(stream), *format, dataOffset, bytes / format->blockAlign));
}

std::unique_ptr<WavAudio>
WavAudio::OpenFlac(std::unique_ptr<platform::ByteStream> stream, std::uint64_t size, OpenError* why)
{
    flac::OpenResult opened = flac::Reader::Open(*stream, size);
    // Only a file that states its length can be moved in.
    const bool readable = opened.reader && opened.reader->Format().totalFrames != 0;
    if (!readable) {
        if (why != nullptr) {
            *why = opened.fault && opened.fault->kind == flac::ReadFault::Kind::ReadFailed
                       ? OpenError::CannotOpen
                       : OpenError::FormatNotReadable;
        }
        return nullptr;
    }
    const flac::StreamFormat& format = opened.reader->Format();
    // Moving the unique_ptr does not move the stream itself, so the one the reader was opened on
    // stays where it is and now belongs to audio. The data offset of 0 is not used for FLAC, as
    // ReadBytes turns to the decoder before it needs one.
    std::unique_ptr<WavAudio> audio(
        new WavAudio(std::move(stream), flac::FormatChunkOf(format).fields, 0, format.totalFrames));
    audio->flac_ = std::move(opened.reader);
    return audio;
}

std::size_t WavAudio::ReadFlacBytes(std::uint64_t first, std::size_t count, std::uint8_t* out)
{
    // A read that goes on from the last one needs no seek, so a whole read keeps the MD5 check.
    if (flac_->Position() != first && flac_->Seek(first)) {
        // Seek gives back a fault when it fails, so a true value here means that no frames can be
        // read.
        return 0;
    }
    const unsigned channels = format_.channels;
    samples_.resize(count * channels);
    std::size_t done = 0;
    while (done < count) {
        // One read may bring fewer frames than asked for, so the loop goes on behind those already
        // decoded. A fault or the end of the stream ends it, and the frames decoded so far still
        // count.
        const flac::ReadResult got =
            flac_->Read(std::span(samples_).subspan(done * channels, (count - done) * channels));
        if (got.fault || got.frames == 0) {
            break;
        }
        done += got.frames;
    }
    flac::PackSamples(std::span(samples_).first(done * channels), format_.bitsPerSample / 8, out);
    return done;
}

WavAudio::WavAudio(std::unique_ptr<platform::ByteStream> stream,
                   wave::FormatFields format,
                   std::uint64_t dataOffset,
                   std::uint64_t frames)
    : stream_(std::move(stream))
    , format_(format)
    , dataOffset_(dataOffset)
    , frames_(frames)
{}

std::size_t WavAudio::ReadBytes(std::uint64_t first, std::size_t count, std::uint8_t* out)
{
    // Also keeps frames_ - first below from wrapping around.
    if (first >= frames_) {
        return 0;
    }
    // Cut to what is left: of 1000 frames, a read of 64 from frame 990 becomes 10.
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, frames_ - first));
    if (flac_) {
        return ReadFlacBytes(first, count, out);
    }
    const std::uint64_t offset = dataOffset_ + first * format_.blockAlign;
    const std::uint64_t here = stream_->Position();
    // The seek is relative to the present position, so the distance is signed and negative when an
    // earlier frame is asked for.
    stream_->SeekRelative(static_cast<std::int64_t>(offset) - static_cast<std::int64_t>(here));
    const std::size_t read = stream_->Read(out, count * format_.blockAlign);
    if (stream_->Eof()) {
        stream_->Rewind(); // a later read starts clean
    }
    // Whole frames only; a part of one at the end of a short read is not counted.
    return read / format_.blockAlign;
}

std::size_t WavAudio::Read(std::uint64_t first, std::size_t count, Frame* out)
{
    scratch_.resize(count * format_.blockAlign);
    const std::size_t read = ReadBytes(first, count, scratch_.data());
    DecodeFrames(format_, scratch_.data(), read, out);
    return read;
}

std::vector<Frame> WavAudio::Read(std::uint64_t first, std::size_t count)
{
    std::vector<Frame> frames(count);
    // First given room for count frames, then cut to those read, so the size tells the caller how
    // many there were.
    frames.resize(Read(first, count, frames.data()));
    return frames;
}

} // namespace review
