// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/restoration/CrackleSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace engine::restoration {

// A stretch of samples that an impulse is thought to occupy; frames are the channel's own,
// counted from 0.
struct ImpulseSpan
{
    std::int64_t start = 0;
    int length = 0;
    bool big = false; // its least-squares amplitude is too large for crackle
};

// What one block's analysis found: the model fitted around it, what it needs to judge and redraw
// impulses, and the impulses it detected (before the guards that need the input itself).
struct CrackleBlock
{
    std::vector<double> a;  // inverse filter, a[0] = 1
    std::vector<double> ra; // its autocorrelation
    // inverse[L - 1]: the inverse of the L x L Toeplitz matrix of ra (plus a small ridge),
    // row-major: the impulse test's metric for spans of L samples.
    std::vector<std::vector<double>> inverse;
    std::vector<double> scale2; // squared robust scale of each sub-block, floors applied
    int subBlock = 0;           // samples per entry of scale2
    std::vector<ImpulseSpan> detections;

    // The whitened energy an impulse over the L samples whose matched-filter outputs are c[0..L)
    // explains, c^T R_L^-1 c; `largest` (if given) receives the largest |amplitude| of its
    // least-squares fit.
    double Explained(const double* c, int L, double* largest = nullptr) const
    {
        const double* m = inverse[L - 1].data();
        double energy = 0.0;
        double peak = 0.0;
        for (int i = 0; i < L; ++i) {
            double amplitude = 0.0;
            for (int j = 0; j < L; ++j) {
                amplitude += m[i * L + j] * c[j];
            }
            energy += amplitude * c[i];
            peak = std::max(peak, std::abs(amplitude));
        }
        if (largest != nullptr) {
            *largest = peak;
        }
        return energy;
    }

    // The robust scale (not squared) at `offset` samples into the block.
    double Sigma(std::int64_t offset) const;
};

// Fits and tests one block at a time, keeping its working storage between blocks.
class CrackleAnalyser
{
public:
    explicit CrackleAnalyser(const CrackleParameters& parameters);

    // Samples needed before a block's first sample and after its last.
    int ReachBefore() const { return reachBefore_; }

    int ReachAfter() const { return reachAfter_; }

    // Analyses the block whose first sample is frame `start`: signal[i] is the sample at frame
    // start + i, readable for i from -ReachBefore() to block + ReachAfter() - 1 (zeros beyond the
    // recording's ends). Detections are the local maxima of the impulse statistic above the
    // threshold among the block's own starts, each moved to the span near it that explains most,
    // and, marked big, the disturbances too large for crackle.
    CrackleBlock Analyse(const double* signal, std::int64_t start);

private:
    void Scales(CrackleBlock& block);
    void MarkWideDisturbances(CrackleBlock& block, const double* signal, std::int64_t start);
    bool Disturbed(const CrackleBlock& block,
                   const double* signal,
                   std::int64_t start,
                   int w,
                   std::size_t impulses);

    CrackleParameters p_;
    int left_ = 0;  // window samples before the first start tested
    int right_ = 0; // window samples after the last start tested
    int reachBefore_ = 0;
    int reachAfter_ = 0;
    // Working storage for one block, per start tested (the block plus `neighbourhood` either
    // side) and, for the per-length arrays, per length L (index start * maxImpulse + L - 1).
    std::vector<double> e_;
    std::vector<double> c_;
    std::vector<double> energy_; // running sum of e^2
    std::vector<double> explained_;
    std::vector<double> scaleUsed_;
    std::vector<double> amplitude_;
    std::vector<double> best_;
    std::vector<int> bestLength_;
    std::vector<double> magnitude_; // |e| of one sub-block, for its median
    // For the wide-disturbance test: detected impulses in a window's context, its unknowns, their
    // interpolation and posterior variances.
    std::vector<std::uint8_t> impulse_;
    std::vector<std::int32_t> missing_;
    std::vector<double> values_;
    std::vector<double> variance_;
};

} // namespace engine::restoration
