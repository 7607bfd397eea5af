// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace engine {

// The stage or outcome a job posts. Aborted, Error and Complete are final: exactly one ends
// every job.
enum class JobStatus : std::int32_t
{
    None = 0,
    Pass1 = 1,
    Pass2 = 2,
    Pass3 = 3,
    Decoding = 94, // a FLAC source into a temporary WAV file, before pass 1
    Encoding = 95, // the last pass's output into the FLAC target
    Saving = 96,
    Aborted = 97,
    Error = 98,
    Complete = 99,
};

inline JobStatus PassStatus(int pass)
{
    return static_cast<JobStatus>(pass);
}

inline bool IsFinal(JobStatus status)
{
    return status == JobStatus::Aborted || status == JobStatus::Error ||
           status == JobStatus::Complete;
}

// What a filter pass returns.
enum class PassResult : int
{
    Done = 0,
    Failed = -1, // its message has been shown
    Aborted = -2,
};

} // namespace engine
