// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/ThumpOnsets.h"

#include <cmath>
#include <cstdlib>

namespace engine::restoration {

ThumpOnsets::ThumpOnsets(double floor, double ratio, int window)
    : floor_(floor)
    , ratio_(ratio)
    , squares_(static_cast<std::size_t>(window) + 3, 0)
{}

bool ThumpOnsets::Next(std::int32_t sample)
{
    const std::int64_t n = seen_++;
    const std::uint64_t step =
        n == 0 ? 0 : static_cast<std::uint64_t>(std::llabs(std::int64_t{sample} - previous_));
    previous_ = sample;
    const std::size_t cells = squares_.size();
    const auto window = static_cast<std::int64_t>(cells) - 3;
    // The window for sample n ends at difference n−3: that one joins the sum, and difference
    // n−3−window leaves it; both sit in the ring, which holds differences n−3−window .. n−1.
    if (n >= 3) {
        sum_ += squares_[(newest_ + cells - 2) % cells];
        if (n - 3 - window >= 0) {
            sum_ -= squares_[(newest_ + 1) % cells];
        }
    }
    newest_ = (newest_ + 1) % cells;
    squares_[newest_] = step * step;

    const std::int64_t hi = n - 2 > 0 ? n - 2 : 0;
    const std::int64_t lo = n - 2 - window > 0 ? n - 2 - window : 0;
    const double count = hi - lo > 1 ? static_cast<double>(hi - lo) : 1.0;
    const double rms = std::sqrt(static_cast<double>(sum_) / count);
    const auto d = static_cast<double>(step);
    return d > floor_ && d > ratio_ * rms;
}

} // namespace engine::restoration
