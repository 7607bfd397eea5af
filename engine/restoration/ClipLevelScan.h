// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <map>
#include <span>

namespace engine::restoration {

// Finds the level at which a recording was clipped, from all its samples (every channel) seen
// once: clipped audio piles many samples onto one extreme magnitude. The level is the largest of
// the highest magnitudes held by at least kClipCount samples, counting v and v - 1 together
// (+v and -v - 1 differ by one step at full scale). Memory stays bounded: only the highest
// magnitudes seen are counted.
class ClipLevelScan
{
public:
    static constexpr std::uint64_t kClipCount = 20;

    void Add(std::span<const std::int32_t> samples);

    // The clip level, or 0 when the samples show none.
    std::int32_t Level() const;

private:
    std::map<std::int64_t, std::uint64_t> counts_; // magnitude -> samples, the highest ones
};

} // namespace engine::restoration
