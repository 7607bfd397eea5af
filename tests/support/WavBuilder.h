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

    // Any chunk; a pad byte follows odd sizes.
    WavBuilder& Chunk(const char* id, const std::vector<std::uint8_t>& data);
    // A chunk header with a stated size and no data after it.
    WavBuilder& ChunkHeader(const char* id, std::uint32_t size);
    // A "data" chunk holding the frames; statedSize overrides the size field when given.
    WavBuilder& Data(const Frames& frames, std::int64_t statedSize = -1);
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

std::vector<std::uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace testing_support
