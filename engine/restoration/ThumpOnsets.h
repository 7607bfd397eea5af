// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

namespace engine::restoration {

// Finds where a thump may start in one channel of source samples, one sample at a time: sample
// n is a candidate when |x[n] − x[n−1]| is above the floor and above ratio × the RMS of the
// first differences |x[m] − x[m−1]| for m in [n−2−window, n−2), that is over the window just
// before the step, without the step itself and its neighbour. Near the start the window is what
// there is (an empty one has RMS 0); the first sample's difference is 0. The sums are exact
// integers, so the answer is the same on every machine.
class ThumpOnsets
{
public:
    // floor in sample units (of the source's scale); window in samples, at least 1. Samples of
    // up to 25 bits keep the window's sum of squares exact for windows of up to 2^12 samples.
    ThumpOnsets(double floor, double ratio, int window);

    // Takes the next source sample; true when it is a candidate.
    bool Next(std::int32_t sample);

private:
    double floor_;
    double ratio_;
    std::vector<std::uint64_t> squares_; // squared differences, a ring of window + 3
    std::size_t newest_ = 0;             // ring cell of the latest difference
    std::uint64_t sum_ = 0;              // over the window that ends two differences back
    std::int64_t seen_ = 0;
    std::int32_t previous_ = 0;
};

} // namespace engine::restoration
