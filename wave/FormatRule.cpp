// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/FormatRule.h"

#include "wave/FormatTexts.h"

namespace wave {

namespace {

// Turns a parsed format chunk into either a sample layout or the text of a refusal. DecideFormat
// gets the tag of the samples from KindOf, then passes it to Refusal, whose checks stop at the
// first fault. An empty string means no fault throughout, so the layout is set only when the
// refusal stays empty.
std::string WithNumber(const char* text, std::uint32_t number)
{
    std::string out = text;
    return out.replace(out.find("%s"), 2, std::to_string(number));
}

// The first call fills the leftmost "%s" and leaves the other for the second call, so the numbers
// go in as the text orders them.
std::string WithNumbers(const char* text, std::uint32_t first, std::uint32_t second)
{
    return WithNumber(WithNumber(text, first).c_str(), second);
}

// The tag the samples are of: that of the fields, or for the extensible form the tag its
// sub-format stands for; otherwise why it is unknown.
struct SampleKind
{
    std::uint16_t tag = 0;
    std::string refusal;
};

SampleKind KindOf(const FormatChunk& chunk)
{
    if (!chunk.IsExtensible()) {
        return {chunk.fields.formatTag, {}};
    }
    if (!chunk.HasExtension()) {
        return {0, texts::kExtensionCutShort};
    }
    const std::optional<std::uint16_t> sub = chunk.SubFormatTag();
    if (!sub) {
        return {0, texts::kUnknownSubFormat};
    }
    return {*sub, {}};
}

std::string Refusal(const FormatChunk& chunk, std::uint16_t tag)
{
    const FormatFields& f = chunk.fields;
    if (tag != kFormatPcm && tag != kFormatFloat) {
        return WithNumber(texts::kCompressed, tag);
    }
    if (f.channels != 1 && f.channels != 2) {
        return WithNumber(texts::kChannels, f.channels);
    }
    if (tag == kFormatFloat && f.bitsPerSample != 32) {
        return WithNumber(texts::kFloatBits, f.bitsPerSample);
    }
    if (tag == kFormatPcm && f.bitsPerSample != 16 && f.bitsPerSample != 24) {
        return WithNumber(texts::kBits, f.bitsPerSample);
    }
    // The depths that get here are multiples of 8, so the division is exact: 2 channels of 24 bits
    // make 2 * 3 = 6 bytes.
    const std::uint32_t frameBytes = f.channels * (f.bitsPerSample / 8u);
    if (f.blockAlign != frameBytes) {
        return WithNumbers(texts::kBlockAlign, f.blockAlign, frameBytes);
    }
    // ValidBits reads bytes 18 and 19, which are there because KindOf has refused any extensible
    // chunk without its 40 bytes.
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
    SampleKind kind = KindOf(chunk);
    FormatDecision decision;
    // Refusal must not run after KindOf has refused: the tag of 0 returned then would be reported
    // as compressed samples.
    decision.refusal = kind.refusal.empty() ? Refusal(chunk, kind.tag) : std::move(kind.refusal);
    if (decision.refusal.empty()) {
        decision.layout = SampleLayout{
            chunk.fields.channels, chunk.fields.bitsPerSample / 8u, kind.tag == kFormatFloat};
    }
    return decision;
}

} // namespace wave
