// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/ClipLevelScan.h"

#include <cstdlib>

namespace engine::restoration {

namespace {

// Distinct magnitudes counted: a clip level lies among the very highest.
constexpr std::size_t kKept = 64;

} // namespace

void ClipLevelScan::Add(std::span<const std::int32_t> samples)
{
    for (const std::int32_t s : samples) {
        // Widened first, because the lowest 32-bit value has no positive counterpart in 32 bits.
        const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(s));
        // Once the map is full its lowest key never falls, so a dropped magnitude cannot return
        // and the counts kept are complete.
        if (counts_.size() >= kKept && magnitude < counts_.begin()->first) {
            continue;
        }
        ++counts_[magnitude];
        if (counts_.size() > kKept) {
            counts_.erase(counts_.begin());
        }
    }
}

std::int32_t ClipLevelScan::Level() const
{
    for (auto it = counts_.rbegin(); it != counts_.rend(); ++it) {
        const auto below = counts_.find(it->first - 1);
        // With 9 samples at 32768 and 12 at 32767, the count for 32768 is 21, enough to return it.
        const std::uint64_t count = it->second + (below == counts_.end() ? 0 : below->second);
        if (it->first > 0 && count >= kClipCount) {
            return static_cast<std::int32_t>(it->first);
        }
    }
    return 0;
}

} // namespace engine::restoration
