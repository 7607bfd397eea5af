// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "flac/FlacReader.h"
#include "platform/ByteStream.h"
#include "wave/FormatChunk.h"
#include "wave/Wave.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace review {

// One sample frame as shown and played: each channel scaled to -1 .. 1; a mono file's one
// channel is on both sides.
struct Frame
{
    float left = 0.0f;
    float right = 0.0f;
};

// The one place that knows how samples are laid out: decodes `count` frames of the format from
// bytes into out. Only formats that IsReadable accepts: 1 or 2 channels of 16 or 24 bits.
void DecodeFrames(const wave::FormatFields& format,
                  const std::uint8_t* bytes,
                  std::size_t count,
                  Frame* out);

bool IsReadable(const wave::FormatChunk& format);

// The audio of one WAV or FLAC file, read a frame range at a time through the installed file
// services. A FLAC file (by its signature) is decoded into the bytes a WAV file of its format
// would hold, moving in it as asked; one that does not state its length can't be moved in and is
// not readable here. Frames are indexed from 0 here (frame number - 1). One object is used by
// one thread at a time; a worker opens its own.
class WavAudio
{
public:
    enum class OpenError
    {
        CannotOpen,
        NotWave,
        FormatNotReadable,
    };

    // Opens the file and finds its format and data; nullopt and why on failure.
    static std::unique_ptr<WavAudio> Open(const std::string& path, OpenError* why = nullptr);

    const wave::FormatFields& Format() const { return format_; }

    std::uint32_t SampleRate() const { return format_.sampleRate; }

    // Whole frames the data chunk holds: its stated size, cut to what the file really has.
    std::uint64_t FrameCount() const { return frames_; }

    // Byte offset of frame 0 in the file; 0 for a FLAC file.
    std::uint64_t DataOffset() const { return dataOffset_; }

    // A FLAC file's comments and pictures; null for a WAV file.
    const flac::Tags* FlacTags() const { return flac_ ? &flac_->Tags() : nullptr; }

    // Reads up to count frames from frame `first`; returns the frames read (fewer at the end of
    // the data or on a read error).
    std::size_t Read(std::uint64_t first, std::size_t count, Frame* out);
    std::vector<Frame> Read(std::uint64_t first, std::size_t count);

    // The same frames as they are stored (as a WAV file stores them, for a FLAC file),
    // Format().blockAlign bytes each.
    std::size_t ReadBytes(std::uint64_t first, std::size_t count, std::uint8_t* out);

private:
    WavAudio(std::unique_ptr<platform::ByteStream> stream,
             wave::FormatFields format,
             std::uint64_t dataOffset,
             std::uint64_t frames);
    static std::unique_ptr<WavAudio>
    OpenFlac(std::unique_ptr<platform::ByteStream> stream, std::uint64_t size, OpenError* why);
    std::size_t ReadFlacBytes(std::uint64_t first, std::size_t count, std::uint8_t* out);

    std::unique_ptr<platform::ByteStream> stream_;
    std::unique_ptr<flac::Reader> flac_; // reads stream_ for a FLAC file
    wave::FormatFields format_;
    std::uint64_t dataOffset_;
    std::uint64_t frames_;
    std::vector<std::uint8_t> scratch_;
    std::vector<std::int32_t> samples_;
};

} // namespace review
