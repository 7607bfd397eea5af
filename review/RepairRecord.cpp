// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/RepairRecord.h"

#include <utility>

namespace review {

void RepairRecorder::Repaired(int pass, int channel, std::uint32_t first, std::uint32_t last)
{
    const std::lock_guard lock(guard_);
    repairs_.push_back(Repair{first, last, channel, pass});
}

std::vector<Repair> RepairRecorder::Take()
{
    const std::lock_guard lock(guard_);
    // The swap for an empty vector happens under the lock, so a repair recorded meanwhile goes
    // into this batch or the next.
    return std::exchange(repairs_, {});
}

} // namespace review
