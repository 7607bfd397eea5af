// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The autoregressive (AR) model of a stretch of audio and what the restorers build on it. A model
// of order p is its inverse filter a[0..p] with a[0] = 1: the prediction error of sample t is
// e[t] = sum_k a[k] x[t - k], and a model fits well when that error is small and white. Samples
// are plain doubles in any one scale (the restorers use integer sample units, LSB); nothing here
// allocates beyond the vectors it returns or keeps, and nothing depends on the thread or the
// machine: every sum runs in one fixed order, so the same input gives the same bits.
namespace engine::restoration {

// The inverse filter of order `order` fitted to x by Burg's method: each reflection coefficient
// minimises the summed forward and backward prediction-error energy of the stage before it, and
// is kept within (-1, 1) so the model stays stable. Needs x.size() > order >= 0; a stage whose
// errors have no energy (silence) gets a reflection of 0. Returns order + 1 coefficients.
std::vector<double> FitBurg(std::span<const double> x, int order);

// The sums r[d] = sum_t x[t] x[t + d] for lags d = 0..maxLag (no division by the length), as
// the autocorrelation method of fitting takes them. Needs maxLag >= 0; lags past the end sum to 0.
std::vector<double> Autocorrelation(std::span<const double> x, int maxLag);

// The inverse filter of order `order` that solves the Toeplitz normal equations
// sum_k a[k] r[|i - k|] = 0 for i = 1..order (Levinson-Durbin recursion). Needs r.size() > order
// and r[0] > 0; a stage whose error power reaches 0 stops the recursion there (the higher
// coefficients stay 0). `errorPower` (if given) receives the final prediction-error power
// (in r's units).
std::vector<double>
SolveLevinson(std::span<const double> r, int order, double* errorPower = nullptr);

// The prediction error e[t] = sum_k a[k] x[t - k] for t = p..x.size() - 1, written to e[t - p]:
// only where the whole filter lies within x. Needs x.size() >= a.size() and
// e.size() == x.size() - a.size() + 1.
void PredictionError(std::span<const double> x, std::span<const double> a, std::span<double> e);

// The matched (two-sided) filter of a prediction error: c[s] = sum_k a[k] e[s + k], written for
// s = 0..e.size() - a.size(). It is the gradient of the error energy with respect to sample s
// (up to the factor -2), and what least-squares interpolation and impulse detection are built
// on. Needs e.size() >= a.size() and c.size() == e.size() - a.size() + 1.
void MatchedFilter(std::span<const double> e, std::span<const double> a, std::span<double> c);

// The autocorrelation of the inverse filter, ra[d] = sum_k a[k] a[k + d] for d = 0..p: the
// normal-equation matrix of least-squares interpolation is the Toeplitz matrix of these.
std::vector<double> FilterAutocorrelation(std::span<const double> a);

// A symmetric positive definite matrix whose row i is nonzero only from column first[i] to i
// (an envelope, as the normal equations of scattered missing samples have), factored as L L^T.
// Dense matrices are the case first[i] = 0.
class EnvelopeCholesky
{
public:
    // Factors the matrix whose lower triangle element (i, j), first[i] <= j <= i, is
    // element(i, j). `first` must be nondecreasing with first[i] <= i. False when the matrix is
    // not positive definite to working precision (the factor is then unusable).
    template <typename Element> bool Factor(std::span<const std::int32_t> first, Element element)
    {
        Reset(first);
        for (std::size_t i = 0; i < first_.size(); ++i) {
            for (std::size_t j = first_[i]; j <= i; ++j) {
                At(i, j) = element(i, j);
            }
        }
        return FactorInPlace();
    }

    // Overwrites b with the solution of (L L^T) z = b. Needs b.size() equal to the dimension.
    void Solve(std::span<double> b) const;

    // Element (i, i) of the inverse matrix (one solve of width n - i).
    double InverseDiagonal(std::size_t i) const;

    std::size_t Size() const { return first_.size(); }

private:
    void Reset(std::span<const std::int32_t> first);
    bool FactorInPlace();

    double& At(std::size_t i, std::size_t j) { return values_[rowStart_[i] + j - first_[i]]; }

    double Get(std::size_t i, std::size_t j) const { return values_[rowStart_[i] + j - first_[i]]; }

    std::vector<std::int32_t> first_;
    std::vector<std::size_t> rowStart_;
    std::vector<double> values_;
};

// Least-squares AR (LSAR) interpolation: the values of the samples at `missing` that minimise
// the prediction-error energy sum_t e[t]^2 of x under the inverse filter a, the other samples of
// x held as they are. `missing` holds indices into x, strictly increasing, each with at least
// p = a.size() - 1 samples of x before and after it (then the normal equations are exactly the
// Toeplitz matrix of FilterAutocorrelation(a) restricted to the missing samples). The values of
// x at `missing` are ignored. Writes the values to `values` (missing.size() of them) and, when
// `variance` is not empty, element (i, i) of the inverse normal matrix to variance[i]: the
// posterior variance of sample i per unit prediction-error variance. A ridge of 1e-9 of the
// mean diagonal keeps nearly singular systems solvable; false only when even that fails.
bool InterpolateLsar(std::span<const double> x,
                     std::span<const std::int32_t> missing,
                     std::span<const double> a,
                     std::span<double> values,
                     std::span<double> variance = {});

// InterpolateLsar with ra = FilterAutocorrelation(a) given, for a caller that keeps it with
// the model.
bool InterpolateLsarWith(std::span<const double> x,
                         std::span<const std::int32_t> missing,
                         std::span<const double> a,
                         std::span<const double> ra,
                         std::span<double> values,
                         std::span<double> variance = {});

} // namespace engine::restoration
