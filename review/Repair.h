// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/JobStatus.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace review {

// A repair made by hand in the review, not by a pass.
inline constexpr int kManualPass = 0;

// How a span is redrawn: the straight line a pass draws (LineRepair.h), or the samples an AR
// model of the audio around it predicts (ModelFill.h).
enum class Fill
{
    Line,
    Model,
};

// Every tag a repair can carry, in the order a job and its review make them: the model-based
// passes run before the detection passes, crackle first, and the repairs by hand come last.
inline constexpr std::array<int, 6> kPassesInOrder{static_cast<int>(engine::JobStatus::Crackle),
                                                   static_cast<int>(engine::JobStatus::Thumps),
                                                   1,
                                                   2,
                                                   3,
                                                   kManualPass};

// Where a tag stands in kPassesInOrder; past its end for a tag no repair carries.
inline constexpr std::size_t PassRank(int pass)
{
    std::size_t rank = 0;
    while (rank < kPassesInOrder.size() && kPassesInOrder[rank] != pass) {
        ++rank;
    }
    return rank;
}

// One repair a job made: frames first..last (counted from 1, both included) of one channel
// (1 left, 2 right) were redrawn by that pass (its tag: 1 to 3, a model-based pass's stage, or
// kManualPass).
struct Repair
{
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    int channel = 1;
    int pass = 1;
    Fill fill = Fill::Line;

    // Frames redrawn, at least 1.
    std::uint32_t Length() const { return last - first + 1; }

    friend bool operator==(const Repair&, const Repair&) = default;

    // Ordered by time, then channel, then pass (then fill): the order a person reviews them in.
    // (Written out: Qt's moc cannot read the standard header that a defaulted <=> needs.)
    friend bool operator<(const Repair& a, const Repair& b)
    {
        if (a.first != b.first) {
            return a.first < b.first;
        }
        if (a.last != b.last) {
            return a.last < b.last;
        }
        if (a.channel != b.channel) {
            return a.channel < b.channel;
        }
        return a.pass != b.pass ? a.pass < b.pass : a.fill < b.fill;
    }
};

} // namespace review
