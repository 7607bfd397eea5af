// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/RepairObserver.h"

#include <algorithm>
#include <cstdint>

namespace engine {

// Where a repair's straight line starts and how many frames it redraws, found as the ring of the
// last N frames would when frame `newest` has just been read: a start whose cell has been refilled
// by a newer frame moves on to the frame in that cell, or round to the oldest one when that lies
// past the end; a start in a cell that has not held a frame counts as frame 0, so the line then
// covers `end` frames from there, whether or not it reaches the end. A span of 0 draws nothing.
struct RepairLine
{
    std::int64_t start;
    std::int64_t span;
};

inline RepairLine
PlaceRepair(std::int64_t start, std::int64_t end, std::int64_t newest, std::int64_t N)
{
    const std::int64_t oldest = newest - N + 1;
    if (start < oldest) {
        start = oldest + ((start - oldest) % N + N) % N;
        if (start > end) {
            start = oldest;
        }
    }
    return {start, end - std::max<std::int64_t>(start, 0)};
}

// Tells the observer (if any) of the real frames a line redrew: those from frame 1 on.
inline void TellRepair(RepairObserver* repairs, int pass, int channel, const RepairLine& line)
{
    if (repairs != nullptr && line.start + line.span >= 1) {
        repairs->Repaired(pass,
                          channel + 1,
                          static_cast<std::uint32_t>(std::max<std::int64_t>(line.start + 1, 1)),
                          static_cast<std::uint32_t>(line.start + line.span));
    }
}

} // namespace engine
