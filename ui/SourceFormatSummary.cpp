// SPDX-License-Identifier: GPL-3.0-or-later
#include "SourceFormatSummary.h"

#include "flac/SourceFormat.h"
#include "platform/FileServices.h"
#include "ui/WindowTexts.h"
#include "wave/FormatChunk.h"
#include "wave/FormatRule.h"

namespace ui {

namespace {

std::string ChannelWord(std::uint16_t channels)
{
    // A count of 0 also takes the default branch and shows as a number, as 6 does.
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
    flac::SourceFormat source;
    auto& files = platform::Files();
    // If the file cannot be opened, source stays as constructed and the test of its chunk below
    // decides the text. A size that cannot be had is passed as 0.
    if (auto stream = files.OpenRead(name)) {
        source = flac::ReadSourceFormat(*stream, files.FileSize(name).value_or(0));
    }
    if (!source.chunk) {
        summary.Text = source.isFlac ? texts::kNotValidFlac : texts::kNotValidWave;
        summary.Flagged = true;
        return summary;
    }
    const std::optional<wave::FormatChunk>& chunk = source.chunk;
    const wave::FormatFields& format = chunk->fields;
    const auto rate = static_cast<std::int32_t>(format.sampleRate);
    // Holds a value only for a format the rule accepts. The text is built either way, so a refused
    // format still shows its figures, flagged.
    const std::optional<wave::SampleLayout> layout = wave::DecideFormat(*chunk).layout;
    const char* bits = layout && layout->floatingPoint ? texts::kFloatBits : " bit";
    summary.Text = " " + std::to_string(rate) + " Hz, " + std::to_string(format.bitsPerSample) +
                   bits + ", " + ChannelWord(format.channels) +
                   (source.isFlac ? texts::kFlac : "") + " ";
    // Taken from the header even when the format is refused; an unreadable file has returned above
    // with false.
    summary.Mono = format.channels == 1;
    // Without a layout SampleRate stays empty, so TForm1 keeps the parameters at their present
    // rate.
    if (layout) {
        summary.SampleRate = rate;
    } else {
        summary.Flagged = true;
    }
    return summary;
}

} // namespace ui
