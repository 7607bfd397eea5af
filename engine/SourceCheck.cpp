// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SourceCheck.h"

#include "engine/JobProgress.h"
#include "engine/Messages.h"
#include "wave/ChunkList.h"
#include "wave/FormatChunk.h"
#include "wave/FormatRule.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace engine {

namespace d = messages::details;

// Checks a source in steps and returns the text of the first refusal, or an empty string when all
// pass. Later steps build on earlier ones: the format chunk is read from where FindChunk left the
// stream, and the frame limit needs the frame size of the decided layout.
std::string IncompatibilityOf(platform::ByteStream& source, wave::SampleLayout* layout)
{
    source.Rewind();
    std::uint8_t riff[wave::kRiffHeaderSize];
    const std::size_t got = source.Read(riff, sizeof riff);
    if (got == 0) {
        return d::kEmptyFile;
    }
    const bool wave = std::equal(riff + 8, riff + 12, "WAVE");
    const bool wide = std::equal(riff, riff + 4, "RF64") || std::equal(riff, riff + 4, "BW64");
    if (got < sizeof riff || !wave || !(wide || std::equal(riff, riff + 4, "RIFF"))) {
        return d::kNotRiffWave;
    }
    if (wide && !wave::ListChunks(source, std::numeric_limits<std::uint64_t>::max())) {
        return d::kNoDs64;
    }
    if (!wave::FindChunk(source, "fmt ")) {
        return d::kNoFormatChunk;
    }
    const std::optional<wave::FormatChunk> format = wave::ReadFormatChunk(source);
    if (!format) {
        return d::kFormatCutShort;
    }
    wave::FormatDecision decision = wave::DecideFormat(*format);
    if (!decision.layout) {
        return std::move(decision.refusal);
    }
    const std::optional<std::uint64_t> dataSize = wave::FindSizedChunk(source, "data");
    if (!dataSize) {
        return d::kNoDataChunk;
    }
    // The division drops a partial frame at the end: 10 data bytes at 4 bytes a frame count as 2.
    if (*dataSize / decision.layout->FrameBytes() > kMaxFrames) {
        return d::kTooManyFrames;
    }
    // Set only once every check has passed, so a refusal leaves the caller's layout untouched.
    if (layout != nullptr) {
        *layout = *decision.layout;
    }
    return {};
}

} // namespace engine
