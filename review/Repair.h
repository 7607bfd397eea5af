#pragma once

#include <compare>
#include <cstdint>

namespace review {

// One repair a job made: frames first..last (counted from 1, both included) of one channel
// (1 left, 2 right) were redrawn by that pass (1 to 3).
struct Repair
{
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    int channel = 1;
    int pass = 1;

    // Frames redrawn, at least 1.
    std::uint32_t Length() const { return last - first + 1; }

    // Ordered by time, then channel, then pass: the order a person reviews them in.
    friend auto operator<=>(const Repair&, const Repair&) = default;
};

} // namespace review
