// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demo {

// The demo recording: a few chords of a plucked, music-like signal in 16-bit stereo at
// 44100 Hz, with a record tick every half second. The same length always gives the same bytes.
inline constexpr std::uint32_t kSampleRate = 44100;
inline constexpr double kDefaultSeconds = 8.0;
// Ticks stand at 0.25 s, 0.75 s, 1.25 s, ...: in the left channel, then the right, then both,
// over and over.
inline constexpr std::uint32_t kFirstClick = kSampleRate / 4;
inline constexpr std::uint32_t kClickSpacing = kSampleRate / 2;
// A tick spans this many frames from its first.
inline constexpr std::uint32_t kClickLength = 3;

struct Click
{
    std::uint32_t frame; // index of its first frame in the data, from 0
    bool left;
    bool right;
};

// The ticks of a recording of frameCount frames, in order.
std::vector<Click> ClicksIn(std::uint64_t frameCount);

// The frame at index n (from 0), left and right.
std::pair<std::int16_t, std::int16_t> FrameAt(std::uint64_t n);

std::uint64_t FramesFor(double seconds);

// Writes the recording of the given length as a canonical WAV file; false with error set when
// the length is not positive, is too long for one file, or the file cannot be written.
bool WriteDemoRecording(const std::string& path, double seconds, std::string& error);

} // namespace demo
