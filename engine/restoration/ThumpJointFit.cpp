// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/ThumpJointFit.h"

#include "engine/restoration/ArModel.h"
#include "engine/restoration/ThumpCosine.h"
#include "engine/restoration/ThumpDot.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::restoration {

// Fits the missing onset samples and a smooth body under the samples after them, by least squares
// on the prediction error through a given filter. The constructor tabulates Basis's tapered
// cosines for each support and sizes the buffers. Fit builds normal equations from the filter's
// autocorrelation and the error's matched filter, solves for the onset alone, then jointly for
// each support, and keeps the least energy. Fit and Solve share normal_, rhs_, solution_ and
// errorEnergy_, which must be filled before Solve runs. The returned fit_ is overwritten by the
// next Fit.
std::vector<double> ThumpJointFit::Basis(int support, int count)
{
    std::vector<double> basis(static_cast<std::size_t>(support) * count);
    for (int j = 0; j < support; ++j) {
        const double u = (j + 0.5) / support;
        // Falls from near 1 to near 0 over the support, so the body ends without a step: for
        // support 4, u is 0.125, 0.375, 0.625, 0.875 and the taper about 0.96, 0.69, 0.31, 0.04.
        const double taper = 0.5 + 0.5 * ThumpCosPi(u);
        for (int k = 0; k < count; ++k) {
            basis[static_cast<std::size_t>(k) * support + j] = ThumpCosPi(k * u) * taper;
        }
    }
    return basis;
}

ThumpJointFit::ThumpJointFit(const ThumpSettings& settings)
    : order_(settings.order)
    , gap_(settings.onsetGap)
    , longest_(settings.longestBody)
    , basisSize_(settings.basisSize)
    , supports_(settings.supports)
{
    const auto span = static_cast<std::size_t>(longest_) + 1;
    for (const int support : supports_) {
        const std::vector<double> basis = Basis(support, basisSize_);
        std::vector<double> columns(static_cast<std::size_t>(basisSize_) * span, 0.0);
        for (int k = 0; k < basisSize_; ++k) {
            for (int j = gap_; j < support; ++j) {
                // Span index 0 is the first onset sample and basis sample j sits at index 1 + j.
                // The first gap_ basis samples stay zero because those places belong to the onset:
                // with a gap of 3, the onset takes 0 to 3 and the body starts at 4. A support must
                // not exceed longest_, or its column would run into the next.
                columns[k * span + 1 + j] = basis[static_cast<std::size_t>(k) * support + j];
            }
        }
        bases_.push_back(std::move(columns));
    }
    autocorrelation_.resize(2 * span);
    zeroed_.resize(WindowLength());
    error_.resize(static_cast<std::size_t>(order_) + span);
    gradient_.resize(span);
    weighted_.resize(static_cast<std::size_t>(basisSize_) * span);
    // Sized for the joint system; the smaller onset-only one uses the front of the same buffers,
    // packed with its own n as the row length.
    const auto unknowns = static_cast<std::size_t>(gap_) + 1 + basisSize_;
    normal_.resize(unknowns * unknowns);
    plain_.resize(unknowns * unknowns);
    rhs_.resize(unknowns);
    solution_.resize(unknowns);
    fit_.onset.resize(static_cast<std::size_t>(gap_) + 1);
    fit_.body.resize(span);
}

std::size_t ThumpJointFit::WindowLength() const
{
    // The order's samples, the span of longest_ + 1, then the order's samples again: order 4 and
    // longest 10 give 19.
    return 2 * static_cast<std::size_t>(order_) + longest_ + 1;
}

double ThumpJointFit::Solve(std::size_t n)
{
    double trace = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            plain_[i * n + j] = normal_[i * n + j];
        }
        trace += normal_[i * n + i];
    }
    // Scaled by the mean diagonal, so its relative strength does not depend on the filter's level;
    // the small constant keeps it positive for a matrix of zeros.
    const double ridge = 1e-9 * (trace / static_cast<double>(n) + 1e-12);
    for (std::size_t i = 0; i < n; ++i) {
        normal_[i * n + i] += ridge;
    }
    // Cholesky, lower factor in place.
    for (std::size_t j = 0; j < n; ++j) {
        double d = normal_[j * n + j];
        for (std::size_t k = 0; k < j; ++k) {
            d -= normal_[j * n + k] * normal_[j * n + k];
        }
        // Written as a negation so that NaN fails too. Infinity can never win Fit's comparison of
        // supports.
        if (!(d > 0.0)) {
            return std::numeric_limits<double>::infinity();
        }
        d = std::sqrt(d);
        normal_[j * n + j] = d;
        for (std::size_t i = j + 1; i < n; ++i) {
            double v = normal_[i * n + j];
            for (std::size_t k = 0; k < j; ++k) {
                v -= normal_[i * n + k] * normal_[j * n + k];
            }
            normal_[i * n + j] = v / d;
        }
    }
    // Forward substitution with the lower factor, then back substitution with its transpose, in
    // place in solution_. The second runs from the last unknown down, as each needs the later ones
    // finished.
    for (std::size_t i = 0; i < n; ++i) {
        double v = rhs_[i];
        for (std::size_t k = 0; k < i; ++k) {
            v -= normal_[i * n + k] * solution_[k];
        }
        solution_[i] = v / normal_[i * n + i];
    }
    for (std::size_t i = n; i-- > 0;) {
        double v = solution_[i];
        for (std::size_t k = i + 1; k < n; ++k) {
            v -= normal_[k * n + i] * solution_[k];
        }
        solution_[i] = v / normal_[i * n + i];
    }
    // ‖G c − t‖² = tᵀt − 2 cᵀGᵀt + cᵀGᵀG c, with the normal matrix as it was before the ridge.
    double quadratic = 0.0;
    double linear = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        double row = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            row += plain_[i * n + j] * solution_[j];
        }
        quadratic += solution_[i] * row;
        linear += solution_[i] * rhs_[i];
    }
    // Leaving the ridge out keeps the energies of different supports comparable. With one unknown,
    // G'G = 4, rhs 2 and errorEnergy_ 5, c is 0.5 (ridge aside) and the energy 5 - 2 + 1 = 4.
    return errorEnergy_ - 2.0 * linear + quadratic;
}

const ThumpFit& ThumpJointFit::Fit(const double* window, const double* a)
{
    const auto order = static_cast<std::size_t>(order_);
    const auto gap = static_cast<std::size_t>(gap_);
    const auto span = static_cast<std::size_t>(longest_) + 1;
    const std::size_t rows = order + span;
    const auto count = static_cast<std::size_t>(basisSize_);

    // Prediction error of the window with the missing samples at zero, over every row whose
    // filter reaches into the span.
    const std::span<const double> filter(a, order + 1);
    std::copy(window, window + WindowLength(), zeroed_.begin());
    // With zeros here the unknowns are the onset samples' own values, not corrections to what the
    // window held.
    std::fill(zeroed_.begin() + order, zeroed_.begin() + order + gap + 1, 0.0);
    PredictionError(zeroed_, filter, error_);
    errorEnergy_ = ThumpDot(error_.data(), error_.data(), rows);

    // Each span sample's column of the filtered problem is the filter shifted to its row, so
    // the right-hand side is the error's matched filter (negated: the target is −e), and the
    // normal matrix is the filter's autocorrelation, Toeplitz.
    MatchedFilter(error_, filter, gradient_);
    for (double& g : gradient_) {
        g = -g;
    }
    // autocorrelation_[span − 1 + m] is the filter's autocorrelation at lag |m|, m in (−span,
    // span), so a Toeplitz row is one contiguous stretch of it.
    double* lagAt = autocorrelation_.data() + span - 1;
    // Only the lags the span reaches, in four partial sums: at order 800 all of them in one
    // chain each (FilterAutocorrelation) cost a tenth of a candidate's time.
    for (std::size_t m = 0; m < span; ++m) {
        // The filter has order + 1 taps, so lags beyond the order are zero; at lag m only order +
        // 1 - m products overlap.
        const double value = m <= order ? ThumpDot(a, a + m, order + 1 - m) : 0.0;
        lagAt[m] = value;
        lagAt[-static_cast<std::ptrdiff_t>(m)] = value;
    }

    const std::size_t onsetUnknowns = gap + 1;
    auto fillOnset = [&](std::size_t n) {
        for (std::size_t i = 0; i < onsetUnknowns; ++i) {
            for (std::size_t j = 0; j < onsetUnknowns; ++j) {
                normal_[i * n + j] = lagAt[static_cast<std::ptrdiff_t>(j) - i];
            }
            rhs_[i] = gradient_[i];
        }
    };
    fillOnset(onsetUnknowns);
    fit_.onsetOnlyEnergy = Solve(onsetUnknowns);
    if (!std::isfinite(fit_.onsetOnlyEnergy)) {
        // fit_ reports finite energies only, so a failed solve is given as 0.
        fit_.onsetOnlyEnergy = 0.0;
    }

    const std::size_t n = onsetUnknowns + count;
    double best = std::numeric_limits<double>::infinity();
    std::vector<double> bestSolution(n, 0.0);
    fit_.support = 0;
    for (std::size_t b = 0; b < supports_.size(); ++b) {
        const auto last = static_cast<std::size_t>(supports_[b]); // the body's last span index
        const double* columns = bases_[b].data();
        // Toeplitz × each basis column on s = 0 .. last, tap by tap as above.
        for (std::size_t k = 0; k < count; ++k) {
            const double* column = columns + k * span;
            double* out = weighted_.data() + k * span;
            std::fill(out, out + last + 1, 0.0);
            // The column is zero up to gap, so the sum starts after it. row[s] is the lag s - j,
            // which makes the inner loop a contiguous walk. Entries of weighted_ past last may be
            // left from another support and are not read.
            for (std::size_t j = gap + 1; j <= last; ++j) {
                const double c = column[j];
                const double* row = lagAt - j;
                for (std::size_t s = 0; s <= last; ++s) {
                    out[s] += row[s] * c;
                }
            }
        }
        // Needed for every support: the previous Solve left its Cholesky factor in normal_, and n
        // has changed since the onset-only solve.
        fillOnset(n);
        for (std::size_t k = 0; k < count; ++k) {
            const double* column = columns + k * span;
            const double* weighted = weighted_.data() + k * span;
            const std::size_t col = onsetUnknowns + k;
            for (std::size_t i = 0; i < onsetUnknowns; ++i) {
                // The body is subtracted from the samples while the onset is put in, so the cross
                // terms are negative. Between two body columns the signs cancel, and the body's
                // right-hand side is negated once more.
                normal_[i * n + col] = -weighted[i];
                normal_[col * n + i] = -weighted[i];
            }
            for (std::size_t m = 0; m < count; ++m) {
                // Covers only indices gap + 1 to last, where the body is non-zero: gap 3 and
                // support 10 give the 7 values 4 to 10.
                normal_[(onsetUnknowns + m) * n + col] =
                    ThumpDot(columns + m * span + gap + 1, weighted + gap + 1, last - gap);
            }
            rhs_[col] = -ThumpDot(column + gap + 1, gradient_.data() + gap + 1, last - gap);
        }
        const double energy = Solve(n);
        // Strict, so equal energies keep the earlier support, and infinity or NaN is passed over.
        if (energy < best) {
            best = energy;
            fit_.support = b;
            // Copied out because the next support's Solve overwrites solution_.
            std::copy(solution_.begin(), solution_.begin() + n, bestSolution.begin());
        }
    }
    // Reached when no support could be solved, or there are none. Equal energies then show no gain
    // from the body, and the zeros clear what an earlier Fit left.
    if (!std::isfinite(best)) {
        fit_.jointEnergy = fit_.onsetOnlyEnergy;
        std::fill(fit_.onset.begin(), fit_.onset.end(), 0.0);
        std::fill(fit_.body.begin(), fit_.body.end(), 0.0);
        return fit_;
    }
    fit_.jointEnergy = best;
    std::copy(bestSolution.begin(), bestSolution.begin() + onsetUnknowns, fit_.onset.begin());
    const double* columns = bases_[fit_.support].data();
    // Runs over the whole span, so the onset's places and those past the chosen support get the
    // columns' zeros instead of values from an earlier Fit.
    for (std::size_t s = 0; s < span; ++s) {
        double v = 0.0;
        for (std::size_t k = 0; k < count; ++k) {
            v += columns[k * span + s] * bestSolution[onsetUnknowns + k];
        }
        fit_.body[s] = v;
    }
    return fit_;
}

} // namespace engine::restoration
