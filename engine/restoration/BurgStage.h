// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <vector>

namespace engine::restoration {

// One stage of Burg's recursion, once the stage's errors are summed: its reflection coefficient
// from the cross sum and the energy of its forward and backward errors (0 where they have no
// energy, and kept this far inside the unit circle: a model on the edge of stability rings for
// ever in the interpolation), applied to the inverse filter a of order m to give order m + 1.
// previous is scratch of a's size. Returns the reflection.
inline double AddBurgStage(
    std::vector<double>& a, std::vector<double>& previous, int m, double cross, double energy)
{
    constexpr double kMaxReflection = 0.999999;
    const double k =
        std::clamp(energy > 1e-12 ? -2.0 * cross / energy : 0.0, -kMaxReflection, kMaxReflection);
    std::copy(a.begin(), a.end(), previous.begin());
    for (int j = 1; j <= m + 1; ++j) {
        a[j] = previous[j] + k * previous[m + 1 - j];
    }
    return k;
}

} // namespace engine::restoration
