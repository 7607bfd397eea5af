// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/DetectionSpans.h"

#include "engine/PassParameters.h"

#include <utility>

namespace engine {

// Stands between the filter passes and the next observer: Repaired stores the accepted repairs by
// channel and forwards every call, and Take later hands the stored spans over and empties the
// store.
DetectionSpans::DetectionSpans(RepairObserver* next)
    : next_(next)
{}

void DetectionSpans::Repaired(int pass, int channel, std::uint32_t first, std::uint32_t last)
{
    if (pass >= 1 && pass <= kMaxPasses && channel >= 1 && channel <= 2 && first >= 1) {
        // Frames 5 to 8, counted from 1, become {4, 8}: counted from 0, with the end one past the
        // last.
        spans_[static_cast<std::size_t>(channel - 1)].push_back(
            {std::int64_t{first} - 1, std::int64_t{last}});
    }
    if (next_ != nullptr) {
        next_->Repaired(pass, channel, first, last);
    }
}

std::vector<std::vector<restoration::FaultySpan>> DetectionSpans::Take(unsigned channels)
{
    std::vector<std::vector<restoration::FaultySpan>> taken;
    for (unsigned c = 0; c < channels && c < spans_.size(); ++c) {
        taken.push_back(std::exchange(spans_[c], {}));
    }
    return taken;
}

} // namespace engine
