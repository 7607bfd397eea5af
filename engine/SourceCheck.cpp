// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SourceCheck.h"

#include "engine/Messages.h"

#include <algorithm>

namespace engine {

namespace {

namespace d = messages::details;

std::string WithNumber(const char* text, std::uint32_t number)
{
    std::string out = text;
    return out.replace(out.find("%s"), 2, std::to_string(number));
}

std::string WithNumbers(const char* text, std::uint32_t first, std::uint32_t second)
{
    return WithNumber(WithNumber(text, first).c_str(), second);
}

// Why the samples are not PCM, when they are not: the tag of the fields, or for the extensible
// form the tag its sub-format stands for.
std::string SampleKindMismatch(const wave::FormatChunk& c)
{
    std::uint16_t tag = c.fields.formatTag;
    if (c.IsExtensible()) {
        if (!c.HasExtension()) {
            return d::kExtensionCutShort;
        }
        const std::optional<std::uint16_t> sub = c.SubFormatTag();
        if (!sub) {
            return d::kUnknownSubFormat;
        }
        tag = *sub;
    }
    if (tag == wave::kFormatPcm) {
        return {};
    }
    return tag == wave::kFormatFloat ? d::kFloatSamples : WithNumber(d::kCompressed, tag);
}

} // namespace

std::string FormatMismatch(const wave::FormatChunk& c)
{
    const wave::FormatFields& f = c.fields;
    std::string kind = SampleKindMismatch(c);
    if (!kind.empty()) {
        return kind;
    }
    if (f.channels != 1 && f.channels != 2) {
        return WithNumber(d::kChannels, f.channels);
    }
    if (f.bitsPerSample != 16 && f.bitsPerSample != 24) {
        return WithNumber(d::kBits, f.bitsPerSample);
    }
    const std::uint32_t frameBytes = f.channels * (f.bitsPerSample / 8u);
    if (f.blockAlign != frameBytes) {
        return WithNumbers(d::kBlockAlign, f.blockAlign, frameBytes);
    }
    if (c.IsExtensible() && c.ValidBits() != f.bitsPerSample) {
        return WithNumbers(d::kValidBits, c.ValidBits(), f.bitsPerSample);
    }
    if (f.sampleRate == 0) {
        return d::kRateZero;
    }
    return {};
}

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
    std::string mismatch = FormatMismatch(*format);
    if (!mismatch.empty()) {
        return mismatch;
    }
    return wave::FindChunk(source, "data") ? std::string() : d::kNoDataChunk;
}

} // namespace engine
