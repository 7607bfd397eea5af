// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Why a FLAC file is refused or a FLAC read or write stops: the second part of a message, what
// was found, in the words of the WAV refusals (a format not processed is refused in those very
// words, wave/FormatTexts.h). "%s" stands for a number.
namespace flac::messages {

inline constexpr const char* kNotFlac = "not a FLAC file";
inline constexpr const char* kNoStreamInfo = "a FLAC file whose stream information can't be read";
inline constexpr const char* kRateTooHigh =
    "a sample rate of %s Hz; a FLAC file holds at most 1048575 Hz";
inline constexpr const char* kBadMetadata = "a FLAC file with a damaged metadata block";
inline constexpr const char* kBadTags = "a picture or comment that a FLAC file can't hold";

// "%s" is the first sample frame of the frame that could not be decoded.
inline constexpr const char* kBadCrc =
    "a FLAC frame with a wrong checksum (CRC) at sample frame %s";
inline constexpr const char* kBadHeader = "a damaged FLAC frame header at sample frame %s";
inline constexpr const char* kLostSync = "bytes that are no FLAC frame at sample frame %s";
inline constexpr const char* kUnparseable = "a FLAC frame that can't be decoded at sample frame %s";
inline constexpr const char* kFrameFormat =
    "a FLAC frame of other channels or bits than its file at sample frame %s";
// The first "%s" is the sample frames found, the second those the stream information states.
inline constexpr const char* kCutShort =
    "a FLAC file cut short: %s of its %s sample frames are there";
inline constexpr const char* kMd5Mismatch =
    "a FLAC file whose samples don't match its MD5 signature";
inline constexpr const char* kNoSuchFrame = "a FLAC file in which sample frame %s can't be found";

} // namespace flac::messages
