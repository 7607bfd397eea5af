// SPDX-License-Identifier: GPL-3.0-or-later
#include "SourceFormatSummary.h"

#include "platform/FileServices.h"
#include "ui/WindowTexts.h"
#include "wave/FormatChunk.h"
#include "wave/FormatRule.h"

namespace ui {

namespace {

std::string ChannelWord(std::uint16_t channels)
{
    switch (channels) {
    case 1:
        return texts::kMono;
    case 2:
        return texts::kStereo;
    default:
        return std::to_string(channels) + texts::kChannels;
    }
}

} // namespace

SourceFormatSummary SummariseSource(const std::string& name)
{
    SourceFormatSummary summary;
    if (name.empty()) {
        return summary;
    }
    std::optional<wave::FormatChunk> chunk;
    if (auto stream = platform::Files().OpenRead(name)) {
        chunk = wave::ReadFormatChunk(*stream);
    }
    if (!chunk) {
        summary.Text = texts::kNotValidWave;
        summary.Flagged = true;
        return summary;
    }
    const wave::FormatFields& format = chunk->fields;
    const auto rate = static_cast<std::int32_t>(format.sampleRate);
    const std::optional<wave::SampleLayout> layout = wave::DecideFormat(*chunk).layout;
    const char* bits = layout && layout->floatingPoint ? texts::kFloatBits : " bit";
    summary.Text = " " + std::to_string(rate) + " Hz, " + std::to_string(format.bitsPerSample) +
                   bits + ", " + ChannelWord(format.channels) + " ";
    summary.Mono = format.channels == 1;
    if (layout) {
        summary.SampleRate = rate;
    } else {
        summary.Flagged = true;
    }
    return summary;
}

} // namespace ui
