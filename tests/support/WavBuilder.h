// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

using Frames = std::vector<std::pair<std::int16_t, std::int16_t>>;

// Builds RIFF WAVE files byte by byte, so tests can make exactly the file a case needs: extra or
// reordered chunks, odd sizes, wrong formats, truncated data.
class WavBuilder
{
public:
    // RIFF header; its size field is filled in by Bytes() unless set with RiffSize().
    WavBuilder& Riff(const char* id = "RIFF", const char* form = "WAVE");
    WavBuilder& RiffSize(std::uint32_t size);
    // A "fmt " chunk with the 16 format fields and extra bytes after them.
    WavBuilder& Format(std::uint16_t tag,
                       std::uint16_t channels,
                       std::uint32_t rate,
                       std::uint16_t blockAlign,
                       std::uint16_t bits,
                       std::size_t extraBytes = 0);

    WavBuilder& StereoPcm16(std::uint32_t rate = 44100) { return Format(1, 2, rate, 4, 16); }

    // A "fmt " chunk of the extensible form: channels × bits / 8 bytes a frame, validBits (0: all
    // of them), the sub-format GUID made from subFormatTag, cut to chunkSize bytes when fewer
    // than 40.
    WavBuilder& Extensible(std::uint16_t channels,
                           std::uint32_t rate,
                           std::uint16_t bits,
                           std::uint16_t validBits = 0,
                           std::uint16_t subFormatTag = 1,
                           std::size_t chunkSize = 40);

    // Any chunk; a pad byte follows odd sizes.
    WavBuilder& Chunk(const char* id, const std::vector<std::uint8_t>& data);
    // A chunk header with a stated size and no data after it.
    WavBuilder& ChunkHeader(const char* id, std::uint32_t size);
    // A "data" chunk holding the frames; statedSize overrides the size field when given.
    WavBuilder& Data(const Frames& frames, std::int64_t statedSize = -1);
    // A "data" chunk of interleaved samples, each bytesPerSample bytes (2 or 3), with its pad
    // byte when the size is odd.
    WavBuilder& SampleData(const std::vector<std::int32_t>& samples, unsigned bytesPerSample);
    WavBuilder& Raw(const std::vector<std::uint8_t>& bytes);

    std::vector<std::uint8_t> Bytes() const;
    void WriteTo(const std::string& path) const;

private:
    std::vector<std::uint8_t> bytes_;
    bool riffSizeSet_ = false;
};

// A canonical stereo 16-bit file of the frames.
std::vector<std::uint8_t> CanonicalWav(const Frames& frames, std::uint32_t rate = 44100);

// Frames of a quiet two-tone signal with clicks: a click of `height` at every frame listed.
Frames MusicWithClicks(std::size_t count,
                       const std::vector<std::size_t>& leftClicks,
                       const std::vector<std::size_t>& rightClicks,
                       std::int16_t height = 12000);

// The frames of a canonical file's data (after its 44-byte header).
Frames FramesOf(const std::vector<std::uint8_t>& file);

// The interleaved samples of the data chunk of a file written by the filter pass (the data
// header after headerSize - 8 bytes), each bytesPerSample bytes.
std::vector<std::int32_t>
SamplesOf(const std::vector<std::uint8_t>& file, std::size_t headerSize, unsigned bytesPerSample);

std::vector<std::uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace testing_support
