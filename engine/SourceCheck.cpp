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

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kFloat = 3;
constexpr std::uint16_t kExtensible = 0xFFFE;

} // namespace

std::string FormatMismatch(const wave::FormatFields& f)
{
    if (f.formatTag != kPcm) {
        return f.formatTag == kFloat        ? d::kFloatSamples
               : f.formatTag == kExtensible ? d::kExtensible
                                            : WithNumber(d::kCompressed, f.formatTag);
    }
    if (f.channels != 2) {
        return f.channels == 1 ? d::kMono : WithNumber(d::kChannels, f.channels);
    }
    if (f.bitsPerSample != 16) {
        return WithNumber(d::kBits, f.bitsPerSample);
    }
    if (f.blockAlign != 4) {
        return WithNumber(d::kBlockAlign, f.blockAlign);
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
    wave::FindChunk(source, "fmt ");
    if (source.Eof()) {
        return d::kNoFormatChunk;
    }
    std::uint8_t format[wave::kFormatFieldsSize];
    if (source.Read(format, sizeof format) != sizeof format) {
        return d::kFormatCutShort;
    }
    std::string mismatch = FormatMismatch(wave::FormatFields::Parse(format));
    if (!mismatch.empty()) {
        return mismatch;
    }
    wave::FindChunk(source, "data");
    return source.Eof() ? d::kNoDataChunk : std::string();
}

} // namespace engine
