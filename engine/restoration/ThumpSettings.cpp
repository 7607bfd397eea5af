// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/ThumpSettings.h"

#include <algorithm>
#include <cmath>

namespace engine::restoration {
namespace {

// Rounds half to even, as the measurements did.
int RoundedWidth(double width)
{
    return static_cast<int>(std::nearbyint(width));
}

} // namespace

ThumpSettings ThumpSettingsFor(std::int32_t sampleRate, int strength)
{
    const double scale = sampleRate / 44100.0;
    ThumpSettings s;
    s.order = std::max(8, RoundedWidth(800 * scale));
    s.fitLength = std::max(s.order + 1, RoundedWidth(4096 * scale)); // room for the model
    s.onsetGap = std::max(2, RoundedWidth(12 * scale));
    s.longestBody = std::max(8, RoundedWidth(340 * scale));
    s.stepWindow = std::max(8, RoundedWidth(5.0 * sampleRate / 1000.0));
    // A geometric grid of seven supports from 40 samples at 44100 Hz to the longest.
    const double shortest = 40 * scale;
    constexpr int kGrid = 7;
    for (int i = 0; i < kGrid; ++i) {
        const double ratio = static_cast<double>(s.longestBody) / shortest;
        s.supports.push_back(
            std::max(2, RoundedWidth(shortest * std::pow(ratio, i / double(kGrid - 1)))));
    }
    std::sort(s.supports.begin(), s.supports.end());
    s.supports.erase(std::unique(s.supports.begin(), s.supports.end()), s.supports.end());
    s.supports.back() = std::min(s.supports.back(), s.longestBody);

    const int step =
        std::clamp(strength, kThumpStrengthMin, kThumpStrengthMax) - kThumpStrengthDefault;
    // 3 dB a step, by repeated products (not the library's power function, whose last bit may
    // depend on the processor).
    constexpr double kStep = 0.70794578438413791; // 10^(−3/20)
    double easing = 1.0;
    for (int i = 0; i < step; ++i) {
        easing *= kStep;
    }
    for (int i = 0; i > step; --i) {
        easing /= kStep;
    }
    s.onsetFloor = 0.03 * easing;
    s.minPeak = 0.06 * easing;
    s.maskedMinPeak = 0.06 * easing;
    s.minSignificance = 40.0 * easing;
    s.maskedMinSignificance = 30.0 * easing;
    return s;
}

} // namespace engine::restoration
