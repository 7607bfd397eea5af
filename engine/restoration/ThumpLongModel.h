// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/restoration/ThumpFft.h"

#include <vector>

namespace engine::restoration {

// A long AR model of the music on both sides of a candidate thump: the autocorrelation method on
// the two stretches, each under a Hann window, their autocorrelations summed, solved by
// Levinson–Durbin. At orders near a thousand the autocorrelations come from an FFT (a direct sum
// costs order × length per stretch), and so do the prediction errors that give the variance.
class ThumpLongModel
{
public:
    // order ≥ 1 coefficients fitted on length ≥ order + 1 samples on each side.
    ThumpLongModel(int order, int length);

    // Fits the model to before[0..length) and after[0..length).
    void Fit(const double* before, const double* after);

    // a[0] = 1, a[1..order]: the prediction error is e[t] = Σ a[k] x[t−k].
    const std::vector<double>& Coefficients() const { return a_; }

    // The mean squared prediction error inside the two stretches (where the whole filter sees
    // them), averaged over both, plus one unit: so that near silence does not read as certain.
    double Variance() const { return variance_; }

private:
    int order_;
    int length_;
    ThumpFft fft_;
    std::vector<double> window_;
    std::vector<double> a_;
    std::vector<double> r_;
    std::vector<double> re_;
    std::vector<double> im_;
    std::vector<double> filterRe_;
    std::vector<double> filterIm_;
    double variance_ = 0.0;
};

// Levinson–Durbin on autocorrelations r[0..order], as SolveLevinson, written to a[0..order] with
// a[0] = 1, and built for long models: each stage's sum runs in four partial sums (in a fixed
// order, so the bits are the same on every build) instead of one chain as long as the order,
// which at order 800 is most of the fit's time. When the error power stops being positive the
// recursion stops there and the higher coefficients stay 0.
void ThumpLevinson(const double* r, int order, double* a);

} // namespace engine::restoration
