// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "review/WavAudio.h"

#include <cstdint>
#include <vector>

namespace review {

// What a listener hears of one stretch of a recording.
enum class Listen
{
    Source,
    Result,
    Difference, // source minus result: what the repairs removed
};

// One stretch of source and result held in memory and rendered as interleaved 16-bit stereo
// for an audio output. Switching what is heard keeps the position, so a listener can compare
// at the same moment. Used by one thread at a time (the audio output pulls from it).
class ListeningClip
{
public:
    // Both hold the same frames; the shorter decides the length.
    ListeningClip(std::vector<Frame> source, std::vector<Frame> result);

    void SetListen(Listen listen) { listen_ = listen; }

    Listen Listening() const { return listen_; }

    // Whether the clip starts again at its end instead of ending.
    void SetLoop(bool loop) { loop_ = loop; }

    std::size_t Frames() const { return frames_; }

    // Frames rendered so far within the clip.
    std::size_t Position() const { return position_; }

    void Rewind() { position_ = 0; }

    // Writes up to `frames` frames (2 samples each) from the position on and returns how many;
    // fewer only at the end of a clip that does not loop.
    std::size_t Render(std::int16_t* out, std::size_t frames);

private:
    std::vector<Frame> source_;
    std::vector<Frame> result_;
    std::size_t frames_;
    std::size_t position_ = 0;
    Listen listen_ = Listen::Result;
    bool loop_ = false;
};

} // namespace review
