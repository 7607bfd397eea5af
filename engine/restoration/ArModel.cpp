// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/ArModel.h"

#include "engine/restoration/ArKernels.h"
#include "engine/restoration/BurgStage.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine::restoration {

std::vector<double> FitBurg(std::span<const double> x, int order)
{
    assert(order >= 0 && x.size() > static_cast<std::size_t>(order));
    std::vector<double> a(static_cast<std::size_t>(order) + 1, 0.0);
    a[0] = 1.0;
    // Stage m's forward error f[i] predicts x[i + 1 + m] from the m samples before it, the
    // backward error b[i] predicts x[i] from the m samples after it; both lose one element a
    // stage (f its first, b its last), which is a pointer step rather than a copy.
    std::vector<double> forward(x.begin(), x.end());
    std::vector<double> backward(x.begin(), x.end());
    std::vector<double> previous(a.size());
    double* f = forward.data() + 1;
    double* b = backward.data();
    // Stage 0 pairs x[i + 1] with x[i], hence one pair fewer than samples. Stage m has x.size() -
    // 1 - m pairs, and the asserted size leaves at least one for the last stage.
    std::size_t n = x.size() - 1;
    const ArKernels& kernels = ChosenArKernels();
    for (int m = 0; m < order; ++m) {
        double cross = 0.0;
        double den = 0.0;
        kernels.crossAndEnergy(f, b, n, cross, den);
        // For x = {1, 2} and order 1, cross is 2 and den is 5, so k = -0.8 and a becomes {1,
        // -0.8}. The sums must be taken before reflect overwrites both error arrays.
        const double k = AddBurgStage(a, previous, m, cross, den);
        // f' = f + k b and b' = b + k f, element by element; then f' drops its first element.
        kernels.reflect(f, b, n, k);
        // Only f moves; b loses its last element through the smaller n. Now f[0] belongs to x[m +
        // 2] and b[0] still to x[0], with the same m + 1 samples between them.
        ++f;
        --n;
    }
    return a;
}

std::vector<double> Autocorrelation(std::span<const double> x, int maxLag)
{
    assert(maxLag >= 0);
    std::vector<double> r(static_cast<std::size_t>(maxLag) + 1, 0.0);
    for (std::size_t d = 0; d < r.size() && d < x.size(); ++d) {
        double sum = 0.0;
        for (std::size_t t = 0; t + d < x.size(); ++t) {
            sum += x[t] * x[t + d];
        }
        r[d] = sum;
    }
    return r;
}

std::vector<double> SolveLevinson(std::span<const double> r, int order, double* errorPower)
{
    assert(order >= 0 && r.size() > static_cast<std::size_t>(order) && r[0] > 0.0);
    std::vector<double> a(static_cast<std::size_t>(order) + 1, 0.0);
    a[0] = 1.0;
    std::vector<double> previous(a.size());
    double power = r[0];
    for (int m = 1; m <= order && power > 0.0; ++m) {
        // acc is what the filter of order m - 1 leaves of equation m, and k is chosen to cancel
        // it. With r = {1, 0.5, 0.25}, stage 1 gives k = -0.5 and power 0.75; stage 2 gives acc =
        // 0.25 - 0.5 * 0.5 = 0, so a[2] stays 0.
        double acc = r[m];
        for (int j = 1; j < m; ++j) {
            acc += a[j] * r[m - j];
        }
        const double k = -acc / power;
        // a[j] and a[m - j] each need the other's old value, so updating without this copy would
        // mix stages.
        std::copy(a.begin(), a.end(), previous.begin());
        for (int j = 1; j < m; ++j) {
            a[j] = previous[j] + k * previous[m - j];
        }
        a[m] = k;
        // A reflection of magnitude 1 or more brings power to 0 or below, which ends the loop
        // before the next division by it.
        power *= 1.0 - k * k;
    }
    if (errorPower != nullptr) {
        *errorPower = power;
    }
    return a;
}

void PredictionError(std::span<const double> x, std::span<const double> a, std::span<double> e)
{
    assert(x.size() >= a.size() && e.size() == x.size() - a.size() + 1);
    // x[t + p - k] for k = 0..p: the newest sample first.
    ChosenArKernels().convolve(x.data(), a.data(), a.size(), e.data(), e.size());
}

void MatchedFilter(std::span<const double> e, std::span<const double> a, std::span<double> c)
{
    assert(e.size() >= a.size() && c.size() == e.size() - a.size() + 1);
    // e[s + k] for k = 0..p is the convolution with the filter reversed.
    const std::vector<double> reversed(a.rbegin(), a.rend());
    // Reversing makes this sum run from a[p] down to a[0], while InterpolateLsarWith sums the same
    // products upwards, so the two may differ in the last bits.
    ChosenArKernels().convolve(e.data(), reversed.data(), a.size(), c.data(), c.size());
}

std::vector<double> FilterAutocorrelation(std::span<const double> a)
{
    std::vector<double> ra(a.size(), 0.0);
    for (std::size_t d = 0; d < a.size(); ++d) {
        double sum = 0.0;
        for (std::size_t k = 0; k + d < a.size(); ++k) {
            sum += a[k] * a[k + d];
        }
        ra[d] = sum;
    }
    return ra;
}

void EnvelopeCholesky::Reset(std::span<const std::int32_t> first)
{
    first_.assign(first.begin(), first.end());
    rowStart_.resize(first_.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < first_.size(); ++i) {
        assert(first_[i] >= 0 && static_cast<std::size_t>(first_[i]) <= i);
        assert(i == 0 || first_[i] >= first_[i - 1]);
        // Rows are packed end to end, each holding columns first[i] to i. For first = {0, 0, 1}
        // the rows take 1, 2 and 2 values and start at 0, 1 and 3, so element (2, 1) is
        // values_[3].
        rowStart_[i] = total;
        total += i - first_[i] + 1;
    }
    values_.assign(total, 0.0);
}

// Overwrites the matrix with L row by row; each element uses only finished rows above and elements
// to its left. The rows {4} and {2, 5} become {2} and {1, 2}, the last from sqrt(5 - 1 * 1).
bool EnvelopeCholesky::FactorInPlace()
{
    for (std::size_t i = 0; i < first_.size(); ++i) {
        const std::size_t fi = first_[i];
        for (std::size_t j = fi; j <= i; ++j) {
            // Row j's envelope starts no later than row i's (first is nondecreasing).
            double sum = At(i, j);
            for (std::size_t k = fi; k < j; ++k) {
                sum -= Get(i, k) * Get(j, k);
            }
            if (j < i) {
                At(i, j) = sum / Get(j, j);
            } else {
                // Written as a negation so that a NaN sum fails too, as well as zero and negative
                // ones.
                if (!(sum > 0.0)) {
                    return false;
                }
                At(i, i) = std::sqrt(sum);
            }
        }
    }
    return true;
}

void EnvelopeCholesky::Solve(std::span<double> b) const
{
    const std::size_t n = first_.size();
    assert(b.size() == n);
    // Forward pass, L y = b, in place. With L rows {2} and {1, 2}, b = {6, 7} becomes {3, 2}.
    for (std::size_t i = 0; i < n; ++i) {
        double sum = b[i];
        for (std::size_t k = first_[i]; k < i; ++k) {
            sum -= Get(i, k) * b[k];
        }
        b[i] = sum / Get(i, i);
    }
    // Backward pass with the transpose. Only rows of L are stored, so each solved value is
    // subtracted from the earlier entries instead of gathering a column: {3, 2} gives b[1] = 1,
    // then b[0] = (3 - 1) / 2 = 1.
    for (std::size_t i = n; i-- > 0;) {
        b[i] /= Get(i, i);
        for (std::size_t k = first_[i]; k < i; ++k) {
            b[k] -= Get(i, k) * b[i];
        }
    }
}

double EnvelopeCholesky::InverseDiagonal(std::size_t i) const
{
    // (A^-1)_ii = |L^-1 e_i|^2, and L^-1 e_i is zero above row i.
    const std::size_t n = first_.size();
    // z[r - i] holds row r of L^-1 e_i. For L rows {2} and {1, 2} and i = 0, z is {0.5, -0.25} and
    // the result 0.3125.
    std::vector<double> z(n - i, 0.0);
    double total = 0.0;
    for (std::size_t r = i; r < n; ++r) {
        double sum = r == i ? 1.0 : 0.0;
        for (std::size_t k = std::max<std::size_t>(first_[r], i); k < r; ++k) {
            sum -= Get(r, k) * z[k - i];
        }
        z[r - i] = sum / Get(r, r);
        total += z[r - i] * z[r - i];
    }
    return total;
}

bool InterpolateLsar(std::span<const double> x,
                     std::span<const std::int32_t> missing,
                     std::span<const double> a,
                     std::span<double> values,
                     std::span<double> variance)
{
    return InterpolateLsarWith(x, missing, a, FilterAutocorrelation(a), values, variance);
}

bool InterpolateLsarWith(std::span<const double> x,
                         std::span<const std::int32_t> missing,
                         std::span<const double> a,
                         std::span<const double> ra,
                         std::span<double> values,
                         std::span<double> variance)
{
    const std::size_t m = missing.size();
    assert(values.size() == m && (variance.empty() || variance.size() == m));
    if (m == 0) {
        return true;
    }
    const std::int32_t p = static_cast<std::int32_t>(a.size()) - 1;
    const std::int32_t lo = missing.front() - p;
    const std::int32_t hi = missing.back() + p;
    assert(lo >= 0 && static_cast<std::size_t>(hi) < x.size());
    // The known samples alone: the missing ones set to 0.
    std::vector<double> known(x.begin() + lo, x.begin() + hi + 1);
    // With the unknowns at 0, the errors below depend on the known samples alone, which makes
    // their matched filter the right-hand side of the normal equations.
    for (const std::int32_t u : missing) {
        known[u - lo] = 0.0;
    }
    std::vector<double> e(known.size() - p);
    PredictionError(known, a, e);
    // Gradient at each missing sample: b_i = -sum_k a[k] e0[u_i + k], e0 indexed from lo + p.
    for (std::size_t i = 0; i < m; ++i) {
        // The first missing sample lies at lo + p, so s starts at 0; for the last one, s + p is
        // the final element of e.
        const std::size_t s = missing[i] - lo - p;
        double sum = 0.0;
        for (std::int32_t k = 0; k <= p; ++k) {
            sum += a[k] * e[s + k];
        }
        values[i] = -sum;
    }
    const double ridge = 1e-9 * ra[0];
    std::vector<std::int32_t> first(m);
    std::size_t j0 = 0;
    for (std::size_t i = 0; i < m; ++i) {
        // Samples more than p apart share no prediction error, so their matrix element is 0 and
        // falls outside the envelope. With p = 2 and missing = {5, 6, 9}, first is {0, 0, 2}. j0
        // never moves back because missing increases, and it stops at i at the latest.
        while (missing[i] - missing[j0] > p) {
            ++j0;
        }
        first[i] = static_cast<std::int32_t>(j0);
    }
    EnvelopeCholesky normal;
    const bool factored = normal.Factor(first, [&](std::size_t i, std::size_t j) {
        // Factor asks only for first[i] <= j <= i, so this lag stays within 0..p, the range of ra.
        return ra[missing[i] - missing[j]] + (i == j ? ridge : 0.0);
    });
    if (!factored) {
        // Here values still holds the right-hand sides rather than samples, and variance is
        // untouched.
        return false;
    }
    normal.Solve(values);
    // An empty variance skips this loop, saving one triangular solve per missing sample.
    for (std::size_t i = 0; i < variance.size(); ++i) {
        variance[i] = normal.InverseDiagonal(i);
    }
    return true;
}

} // namespace engine::restoration
