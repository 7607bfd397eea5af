// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/FormatRule.h"

#include "wave/FormatTexts.h"

namespace wave {

namespace {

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
std::string SampleKindRefusal(const FormatChunk& chunk)
{
    std::uint16_t tag = chunk.fields.formatTag;
    if (chunk.IsExtensible()) {
        if (!chunk.HasExtension()) {
            return texts::kExtensionCutShort;
        }
        const std::optional<std::uint16_t> sub = chunk.SubFormatTag();
        if (!sub) {
            return texts::kUnknownSubFormat;
        }
        tag = *sub;
    }
    if (tag == kFormatPcm) {
        return {};
    }
    return tag == kFormatFloat ? texts::kFloatSamples : WithNumber(texts::kCompressed, tag);
}

std::string Refusal(const FormatChunk& chunk)
{
    const FormatFields& f = chunk.fields;
    if (std::string kind = SampleKindRefusal(chunk); !kind.empty()) {
        return kind;
    }
    if (f.channels != 1 && f.channels != 2) {
        return WithNumber(texts::kChannels, f.channels);
    }
    if (f.bitsPerSample != 16 && f.bitsPerSample != 24) {
        return WithNumber(texts::kBits, f.bitsPerSample);
    }
    const std::uint32_t frameBytes = f.channels * (f.bitsPerSample / 8u);
    if (f.blockAlign != frameBytes) {
        return WithNumbers(texts::kBlockAlign, f.blockAlign, frameBytes);
    }
    if (chunk.IsExtensible() && chunk.ValidBits() != f.bitsPerSample) {
        return WithNumbers(texts::kValidBits, chunk.ValidBits(), f.bitsPerSample);
    }
    if (f.sampleRate == 0) {
        return texts::kRateZero;
    }
    return {};
}

} // namespace

FormatDecision DecideFormat(const FormatChunk& chunk)
{
    FormatDecision decision;
    decision.refusal = Refusal(chunk);
    if (decision.refusal.empty()) {
        decision.layout = SampleLayout{chunk.fields.channels, chunk.fields.bitsPerSample / 8u};
    }
    return decision;
}

} // namespace wave
