// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace engine {

// The model-based passes a job may run beside its detection passes, each with one strength
// that a user can judge: 1 touches only what is certainly damage, 10 takes the most. A
// strength of 0 leaves that pass out of the job.
struct RestorationPasses
{
    static constexpr std::int32_t kOff = 0;
    static constexpr std::int32_t kWeakest = 1;
    static constexpr std::int32_t kDefault = 5;
    static constexpr std::int32_t kStrongest = 10;

    std::int32_t ThumpStrength = kOff;
    std::int32_t CrackleStrength = kOff;
    // The detection passes' repairs redrawn, in a stage after them, from an AR model of the
    // music around each (least-squares interpolation) rather than left as their straight lines.
    bool ModelFill = false;

    bool operator==(const RestorationPasses&) const = default;
};

} // namespace engine
