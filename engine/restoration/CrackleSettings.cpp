// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/CrackleSettings.h"

#include <algorithm>
#include <cmath>

namespace engine::restoration {

// Derives the detection threshold and working constants from one channel's settings, scaling
// widths by sample rate and levels by full scale.
double CrackleThreshold(int strength)
{
    const int s = std::clamp(strength, kMinCrackleStrength, kMaxCrackleStrength);
    // Strength 1 gives 7.6 and strength 10 gives 4.0.
    return 6.0 - 0.4 * (s - kDefaultCrackleStrength);
}

CrackleParameters CrackleParametersFor(const CrackleSettings& settings)
{
    CrackleParameters p;
    const double f = settings.sampleRate / 44100.0;
    const auto scaled = [f](int width, int least) {
        return std::max(least, static_cast<int>(std::lround(width * f)));
    };
    // A block must hold several scale estimates and far more samples than the model's order.
    p.block = scaled(p.block, 8 * p.order);
    p.subBlock = std::min(p.block, scaled(p.subBlock, 32));
    p.margin = scaled(p.margin, 0);
    // Rounded up so the limit covers no less time than at 44.1 kHz: 3 becomes 4 at 48 kHz. The
    // 1e-9 keeps floating-point error from adding a sample.
    p.maxImpulse = std::max(1, static_cast<int>(std::ceil(p.maxImpulse * f - 1e-9)));
    p.neighbourhood = scaled(p.neighbourhood, 1);
    p.clipGuard = scaled(p.clipGuard, 1);
    p.bigGuard = scaled(p.bigGuard, 0);
    p.wideWindow = std::max(p.maxImpulse, scaled(p.wideWindow, 1));
    p.threshold = CrackleThreshold(settings.strength);
    const double step = settings.fullScale / 32768.0;
    p.residualFloor *= step;
    p.inputFloor *= step;
    // A share of full scale until here: 0.06 becomes about 1966 for 16-bit samples.
    p.maxAmplitude *= settings.fullScale;
    return p;
}

} // namespace engine::restoration
