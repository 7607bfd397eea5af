// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/ListeningClip.h"

#include <algorithm>
#include <cmath>

namespace review {

namespace {

// Plays a stretch of source and result from one shared position, choosing per frame which of them,
// or their difference, is converted to 16 bits.
std::int16_t ToInt16(float sample)
{
    // A difference can reach twice full scale; it is clipped, not wrapped.
    return static_cast<std::int16_t>(std::clamp(std::lround(sample * 32768.0f), -32768L, 32767L));
}

} // namespace

ListeningClip::ListeningClip(std::vector<Frame> source, std::vector<Frame> result)
    : source_(std::move(source))
    , result_(std::move(result))
    , frames_(std::min(source_.size(), result_.size()))
{}

std::size_t ListeningClip::Render(std::int16_t* out, std::size_t frames)
{
    std::size_t done = 0;
    // The test for an empty clip prevents a looping one from indexing an empty vector.
    while (done < frames && frames_ > 0) {
        // Wrapping waits until another frame is wanted, so Position() can equal Frames() after a
        // call, even when looping.
        if (position_ == frames_) {
            if (!loop_) {
                break;
            }
            position_ = 0;
        }
        const Frame& s = source_[position_];
        const Frame& r = result_[position_];
        Frame f = listen_ == Listen::Source ? s : r;
        if (listen_ == Listen::Difference) {
            f = Frame{s.left - r.left, s.right - r.right};
        }
        *out++ = ToInt16(f.left);
        *out++ = ToInt16(f.right);
        ++position_;
        ++done;
    }
    return done;
}

} // namespace review
