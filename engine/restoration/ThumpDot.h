// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

namespace engine::restoration {

// Σ x[i] y[i] over n values in four partial sums, added in a fixed order: the same bits on every
// build, and four independent chains instead of one as long as n.
inline double ThumpDot(const double* x, const double* y, std::size_t n)
{
    double s[4] = {0.0, 0.0, 0.0, 0.0};
    std::size_t i = 0;
    for (; i + 3 < n; i += 4) {
        s[0] += x[i] * y[i];
        s[1] += x[i + 1] * y[i + 1];
        s[2] += x[i + 2] * y[i + 2];
        s[3] += x[i + 3] * y[i + 3];
    }
    for (; i < n; ++i) {
        s[0] += x[i] * y[i];
    }
    return (s[0] + s[1]) + (s[2] + s[3]);
}

} // namespace engine::restoration
