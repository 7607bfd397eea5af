// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/JobStatus.h"

#include <cstdint>

namespace engine {

// The most frames a job processes: the frame about to be read, one past the last at the end, is
// counted in 32 bits too. A 16-bit stereo recording at 48 kHz reaches it after 24.8 hours.
constexpr std::uint32_t kMaxFrames = 0xFFFFFFFEu;

// What one posting of a job shows: the job's stage and the running pass's progress at the moment
// it posted, a copy that the status routine may keep.
struct JobProgress
{
    JobStatus Status = JobStatus::None;
    std::int32_t PassCount = 0;     // the passes the job runs
    std::uint32_t FrameCount = 0;   // whole frames in the running pass's input
    std::uint32_t CurrentFrame = 0; // the frame the running pass is about to read
    std::uint32_t LeftPops = 0;     // pops found so far by the running pass
    std::uint32_t RightPops = 0;
};

} // namespace engine
