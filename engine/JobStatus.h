// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace engine {

// The stage or outcome a job posts. Aborted, Error and Complete are final: exactly one ends
// every job. A running pass's stage is also the tag of its repairs: 1 to 3 for the detection
// passes, then the model-based passes.
enum class JobStatus : std::int32_t
{
    None = 0,
    Pass1 = 1,
    Pass2 = 2,
    Pass3 = 3,
    Thumps = 4,
    Crackle = 5,
    ModelFill = 6, // the detection passes' repairs redrawn from a model; tags no repair itself
    Decoding = 94, // a FLAC source into a temporary WAV file, before the first pass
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

// The highest tag a repair carries.
inline constexpr int kLastPassStage = static_cast<int>(JobStatus::Crackle);

inline bool IsPassStage(JobStatus status)
{
    return status >= JobStatus::Pass1 && status <= JobStatus::ModelFill;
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
