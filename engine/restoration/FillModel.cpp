// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/FillModel.h"

#include "engine/restoration/BurgStage.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine::restoration {

namespace {

constexpr double kReferenceRate = 44100.0;
constexpr double kReferenceOrder = 48.0;
constexpr double kReferenceContext = 1024.0;

} // namespace

int ModelOrder(std::uint32_t sampleRate)
{
    return std::max(2,
                    static_cast<int>(std::lround(kReferenceOrder * sampleRate / kReferenceRate)));
}

std::uint32_t ModelContext(std::uint32_t sampleRate)
{
    const auto scaled =
        static_cast<std::uint32_t>(std::lround(kReferenceContext * sampleRate / kReferenceRate));
    return std::max(scaled, 4u * static_cast<std::uint32_t>(ModelOrder(sampleRate)));
}

std::vector<double>
FitBurgMasked(std::span<const double> x, const std::vector<bool>& usable, int order)
{
    assert(order >= 0 && x.size() > static_cast<std::size_t>(order) && usable.size() == x.size());
    std::vector<double> a(static_cast<std::size_t>(order) + 1, 0.0);
    a[0] = 1.0;
    // unusable[t]: how many of x[0 .. t - 1] are left out, so a run of samples is all usable
    // when the count does not change over it.
    std::vector<std::size_t> unusable(x.size() + 1, 0);
    for (std::size_t t = 0; t < x.size(); ++t) {
        unusable[t + 1] = unusable[t] + (usable[t] ? 0 : 1);
    }
    // Stage m's pair i, forward[i] and backward[i], is made of x[i .. i + m + 1].
    std::vector<double> forward(x.begin() + 1, x.end());
    std::vector<double> backward(x.begin(), x.end() - 1);
    std::vector<double> previous(a.size());
    for (int m = 0; m < order; ++m) {
        const std::size_t width = static_cast<std::size_t>(m) + 2;
        const std::size_t n = forward.size();
        double cross = 0.0;
        double den = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            if (unusable[i + width] == unusable[i]) {
                cross += forward[i] * backward[i];
                den += forward[i] * forward[i] + backward[i] * backward[i];
            }
        }
        const double k = AddBurgStage(a, previous, m, cross, den);
        // The next stage's pair i is this stage's forward[i + 1] and backward[i], reflected.
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const double f = forward[i + 1] + k * backward[i + 1];
            backward[i] = backward[i] + k * forward[i];
            forward[i] = f;
        }
        forward.pop_back();
        backward.pop_back();
    }
    return a;
}

} // namespace engine::restoration
