// SPDX-License-Identifier: GPL-3.0-or-later
#include "SourceFormatSummary.h"

#include "platform/FileServices.h"
#include "ui/WindowTexts.h"
#include "wave/Wave.h"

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
    std::optional<wave::FormatFields> format;
    if (auto stream = platform::Files().OpenRead(name)) {
        format = wave::ReadFormatFields(*stream);
    }
    if (!format) {
        summary.Text = texts::kNotValidWave;
        summary.Flagged = true;
        return summary;
    }
    const auto rate = static_cast<std::int32_t>(format->sampleRate);
    summary.Text = " " + std::to_string(rate) + " Hz, " + std::to_string(format->bitsPerSample) +
                   " bit, " + ChannelWord(format->channels) + " ";
    // The channels and widths processed; the job checks the rest of the format.
    const bool channelsProcessed = format->channels == 1 || format->channels == 2;
    const bool bitsProcessed = format->bitsPerSample == 16 || format->bitsPerSample == 24;
    summary.Mono = format->channels == 1;
    if (channelsProcessed && bitsProcessed) {
        summary.SampleRate = rate;
    } else {
        summary.Flagged = true;
    }
    return summary;
}

} // namespace ui
