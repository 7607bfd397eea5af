// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// At least the largest region sum of one channel, from its prefix sums kept as their low 32 bits:
// low[lanes × k] for cells k in [0, cells), each at most 2^24 - 1 above the one before, and a
// region the difference of two cells at most `longest` apart. Once the bound reaches `limit` it is
// taken no further. A step of 256 cells sums below 2^32, so its low halves' difference is exact,
// and `longest` cells lie within ceil(longest / 256) + 1 neighbouring steps.
std::uint64_t RegionSumBound(const std::uint32_t* low,
                             std::size_t lanes,
                             std::size_t cells,
                             std::size_t longest,
                             std::uint64_t limit);

} // namespace engine
