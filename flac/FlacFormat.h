// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ByteStream.h"
#include "wave/FormatChunk.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace flac {

// The largest sample rate a FLAC stream can state, in Hz.
constexpr std::uint32_t kMaxSampleRate = 1048575;

// What a FLAC stream holds, as its stream information states it. Frames are sample frames: one
// sample of every channel.
struct StreamFormat
{
    unsigned channels = 0;
    unsigned bitsPerSample = 0;
    std::uint32_t sampleRate = 0;
    std::uint64_t totalFrames = 0; // 0: not stated

    friend bool operator==(const StreamFormat&, const StreamFormat&) = default;
};

// A PICTURE block: an image stored with the audio (a cover, a label, a scan of a sleeve).
struct Picture
{
    std::uint32_t type = 3;   // what it shows, by the picture types of ID3v2: 3 is the front cover
    std::string mimeType;     // printable ASCII, e.g. "image/jpeg"
    std::string description;  // UTF-8
    std::uint32_t width = 0;  // pixels
    std::uint32_t height = 0; // pixels
    std::uint32_t depth = 0;  // bits per pixel
    std::uint32_t colors = 0; // of an indexed image; 0 for others
    std::vector<std::uint8_t> data;

    friend bool operator==(const Picture&, const Picture&) = default;
};

// The descriptive blocks of a FLAC file that a written file carries on: the entries of its
// VORBIS_COMMENT block ("NAME=value", UTF-8, in their order, repeats kept) and its PICTURE blocks.
// The vendor text of the comments is not kept: it names the encoder of each file.
struct Tags
{
    std::vector<std::string> comments;
    std::vector<Picture> pictures;

    friend bool operator==(const Tags&, const Tags&) = default;
};

// Whether the stream holds a FLAC file: "fLaC" at its first byte, or right after an ID3v2 tag
// (which some taggers put in front of FLAC files, and which the reader skips). Reads from the
// stream's first byte and leaves it anywhere.
bool HasFlacSignature(platform::ByteStream& stream);

// Whether a file name ends in ".flac", in any letter case.
bool HasFlacName(std::string_view path);

// The PCM format chunk of the same channels, bits and rate: what a WAV file of these samples
// states, and what the format rule decides on.
wave::FormatChunk FormatChunkOf(const StreamFormat& format);

// Why a stream of this format is not processed, by the format rule that decides on WAV files
// (DecideFormat) and, past it, FLAC's own limit on the rate. Empty when it is processed.
std::string Unsupported(const StreamFormat& format);

} // namespace flac
