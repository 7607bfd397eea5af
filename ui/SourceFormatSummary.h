// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ui {

// The one-line summary of a source file's WAV format shown under the source name.
struct SourceFormatSummary
{
    // " 44100 Hz, 16 bit, Stereo ", " 48000 Hz, 24 bit, Mono, FLAC ", " Not a valid WAVE file ",
    // " Not a valid FLAC file " or empty
    std::string Text;
    // Shown in red: unreadable as WAV or FLAC, or a format that the format rule refuses.
    bool Flagged = false;
    // For a format the rule accepts, its sample rate: the rate the default parameters should
    // follow.
    std::optional<std::int32_t> SampleRate;
    bool Mono = false; // a file of one channel: the status shows one pop count
};

// Reads only the headers up to the first "fmt " chunk and that chunk's format bytes (the 16
// fields, and the extension of the extensible form); the file's own header is not looked at. A
// FLAC file (by its signature) has its metadata read; one that can't be read, or of a format not
// processed, is not valid.
// Opens regular files only, so a named pipe, a device or a folder is reported as not valid
// instead of blocking the caller; it runs at every keystroke in the source name. An empty name
// opens nothing.
SourceFormatSummary SummariseSource(const std::string& name);

} // namespace ui
