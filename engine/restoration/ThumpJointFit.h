// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/restoration/ThumpSettings.h"

#include <cstddef>
#include <vector>

namespace engine::restoration {

// The joint least-squares fit of a thump at one onset, given the music's AR model.
//
// The window holds order + 1 + longestBody + order samples: it starts order + 1 samples before
// the onset, so sample `order` is the one just before the onset. The unknowns live in the span
// of longestBody + 1 samples from there (span index s = window index − order): the onsetGap + 1
// samples s = 0 .. onsetGap are missing (free values, as in least-squares AR interpolation), and
// the body is a combination of basisSize smooth functions on s = 1 .. support, taken as zero on
// the missing samples. Both are chosen to minimise the energy of the AR prediction error of
// (window − body) over every row whose filter sees a sample of the span; the support is the best
// of the grid. The energy left with the onset alone free is measured too.
struct ThumpFit
{
    double onsetOnlyEnergy = 0.0; // with the missing samples free and no body
    double jointEnergy = 0.0;     // with the body of the best support as well
    std::size_t support = 0;      // index of the best support in the grid
    std::vector<double> onset;    // the missing samples' values, s = 0 .. onsetGap
    std::vector<double> body;     // on the span, s = 0 .. longestBody (zero off its support)
};

class ThumpJointFit
{
public:
    explicit ThumpJointFit(const ThumpSettings& settings);

    std::size_t WindowLength() const;

    // window: WindowLength() samples; a: order + 1 coefficients with a[0] = 1.
    const ThumpFit& Fit(const double* window, const double* a);

    // The smooth functions of one support (column k at [k × support + j], j < support): a cosine
    // of k half-periods over the support under a half-Hann taper that falls to zero at its end.
    static std::vector<double> Basis(int support, int count);

private:
    // Solves the normal equations of `unknowns` columns (ridge-regularised) and returns the
    // residual energy of the unregularised problem.
    double Solve(std::size_t unknowns);

    int order_;
    int gap_;
    int longest_;
    int basisSize_;
    std::vector<int> supports_;
    std::vector<std::vector<double>> bases_; // per support, columns over s = 0 .. support
    std::vector<double> autocorrelation_;    // of the filter, lags 0 .. longestBody
    std::vector<double> zeroed_;             // the window with the missing samples at zero
    std::vector<double> error_;              // prediction error of the window, gap zeroed
    std::vector<double> gradient_;           // filter-weighted error over the span
    std::vector<double> weighted_;           // Toeplitz × basis columns, per column
    std::vector<double> normal_;             // normal matrix, then its factor
    std::vector<double> plain_;              // the normal matrix without the ridge
    std::vector<double> rhs_;
    std::vector<double> solution_;
    double errorEnergy_ = 0.0;
    ThumpFit fit_;
};

} // namespace engine::restoration
