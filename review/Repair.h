// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace review {

// A repair made by hand in the review, not by a pass.
inline constexpr int kManualPass = 0;

// One repair a job made: frames first..last (counted from 1, both included) of one channel
// (1 left, 2 right) were redrawn by that pass (its tag: 1 to 3, a model-based pass's stage, or
// kManualPass).
struct Repair
{
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    int channel = 1;
    int pass = 1;

    // Frames redrawn, at least 1.
    std::uint32_t Length() const { return last - first + 1; }

    friend bool operator==(const Repair&, const Repair&) = default;

    // Ordered by time, then channel, then pass: the order a person reviews them in. (Written
    // out: Qt's moc cannot read the standard header that a defaulted <=> needs.)
    friend bool operator<(const Repair& a, const Repair& b)
    {
        if (a.first != b.first) {
            return a.first < b.first;
        }
        if (a.last != b.last) {
            return a.last < b.last;
        }
        return a.channel != b.channel ? a.channel < b.channel : a.pass < b.pass;
    }
};

} // namespace review
