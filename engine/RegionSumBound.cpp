// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegionSumBound.h"

#include <algorithm>

namespace engine {

// Slides a window over one channel's prefix sums in steps of 256 cells and keeps the largest
// window total. The sums never fall from cell to cell, so a window's total is at least that of any
// region inside it. cells must be at least 1, or cells - 1 wraps.
std::uint64_t RegionSumBound(const std::uint32_t* low,
                             std::size_t lanes,
                             std::size_t cells,
                             std::size_t longest,
                             std::uint64_t limit)
{
    constexpr std::size_t kStep = 256;
    // For longest = 300 this is 2 + 1 = 3 steps.
    const std::size_t window = (longest + kStep - 1) / kStep + 1;
    const auto step = [&](std::size_t i) {
        const std::size_t from = std::min(i * kStep, cells - 1);
        const std::size_t to = std::min(from + kStep, cells - 1);
        return std::uint64_t{low[to * lanes] - low[from * lanes]};
    };
    const std::size_t steps = (cells - 1 + kStep - 1) / kStep;
    std::uint64_t largest = 0;
    std::uint64_t sum = 0; // of the last `window` steps
    for (std::size_t i = 0; i < steps && largest < limit; ++i) {
        sum += step(i);
        if (i >= window) {
            sum -= step(i - window);
        }
        largest = std::max(largest, sum);
    }
    return largest;
}

} // namespace engine
