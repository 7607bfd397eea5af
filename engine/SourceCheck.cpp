// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SourceCheck.h"

#include "engine/Messages.h"
#include "wave/FormatChunk.h"
#include "wave/FormatRule.h"

#include <algorithm>
#include <utility>

namespace engine {

namespace d = messages::details;

std::string IncompatibilityOf(platform::ByteStream& source)
{
    source.Rewind();
    std::uint8_t riff[wave::kRiffHeaderSize];
    const std::size_t got = source.Read(riff, sizeof riff);
    if (got == 0) {
        return d::kEmptyFile;
    }
    const bool wave = std::equal(riff + 8, riff + 12, "WAVE");
    if (got == sizeof riff && std::equal(riff, riff + 4, "RF64") && wave) {
        return d::kRf64;
    }
    if (got < sizeof riff || !std::equal(riff, riff + 4, "RIFF") || !wave) {
        return d::kNotRiffWave;
    }
    if (!wave::FindChunk(source, "fmt ")) {
        return d::kNoFormatChunk;
    }
    const std::optional<wave::FormatChunk> format = wave::ReadFormatChunk(source);
    if (!format) {
        return d::kFormatCutShort;
    }
    if (wave::FormatDecision decision = wave::DecideFormat(*format); !decision.layout) {
        return std::move(decision.refusal);
    }
    return wave::FindChunk(source, "data") ? std::string() : d::kNoDataChunk;
}

} // namespace engine
