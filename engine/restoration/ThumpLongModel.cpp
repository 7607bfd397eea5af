// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/ThumpLongModel.h"

#include "engine/restoration/ThumpCosine.h"
#include "engine/restoration/ThumpDot.h"

#include <algorithm>
#include <cmath>

namespace engine::restoration {
namespace {

std::size_t TransformSize(int length)
{
    std::size_t size = 4;
    while (size < 2 * static_cast<std::size_t>(length)) {
        size *= 2;
    }
    return size;
}

} // namespace

void ThumpLevinson(const double* r, int order, double* a)
{
    const auto p = static_cast<std::size_t>(order);
    // The coefficients reversed beside them: stage i's b[j] is a[i − j], so both the stage's sum
    // and its update run forwards through contiguous arrays. b moves one place down a stage.
    std::vector<double> store(2 * p + 2, 0.0);
    double* b = store.data() + p;
    std::fill(a, a + p + 1, 0.0);
    a[0] = 1.0;
    b[1] = 1.0;
    double error = r[0];
    for (std::size_t i = 1; i <= p; ++i) {
        const double k = -(r[i] + ThumpDot(b + 1, r + 1, i - 1)) / error;
        for (std::size_t j = 0; j <= i; ++j) {
            const double forward = a[j] + k * b[j];
            b[j] = b[j] + k * a[j];
            a[j] = forward;
        }
        error *= 1.0 - k * k;
        if (error <= 0.0) {
            break;
        }
        --b;
        b[0] = 0.0;
    }
}

ThumpLongModel::ThumpLongModel(int order, int length)
    : order_(order)
    , length_(length)
    , fft_(TransformSize(length))
    , window_(static_cast<std::size_t>(length))
    , a_(static_cast<std::size_t>(order) + 1)
    , r_(static_cast<std::size_t>(order) + 1)
    , re_(fft_.Size())
    , im_(fft_.Size())
    , filterRe_(fft_.Size())
    , filterIm_(fft_.Size())
{
    for (int j = 0; j < length; ++j) {
        window_[j] = 0.5 - 0.5 * ThumpCosPi(2.0 * (j + 1) / (length + 1));
    }
}

void ThumpLongModel::Fit(const double* before, const double* after)
{
    const std::size_t n = fft_.Size();
    const auto length = static_cast<std::size_t>(length_);
    const auto order = static_cast<std::size_t>(order_);

    // Both windowed stretches in one transform, one as the real part and one as the imaginary:
    // the sum of their power spectra is (|Z[k]|² + |Z[N−k]|²) / 2.
    std::fill(re_.begin(), re_.end(), 0.0);
    std::fill(im_.begin(), im_.end(), 0.0);
    for (std::size_t j = 0; j < length; ++j) {
        re_[j] = before[j] * window_[j];
        im_[j] = after[j] * window_[j];
    }
    fft_.Forward(re_.data(), im_.data());
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t m = fft_.Mirror(k);
        filterRe_[k] =
            0.5 * ((re_[k] * re_[k] + im_[k] * im_[k]) + (re_[m] * re_[m] + im_[m] * im_[m]));
    }
    std::fill(filterIm_.begin(), filterIm_.end(), 0.0);
    fft_.Inverse(filterRe_.data(), filterIm_.data());
    std::copy(filterRe_.begin(), filterRe_.begin() + order + 1, r_.begin());
    // A touch of white noise keeps the recursion well away from a singular matrix.
    r_[0] = r_[0] * (1.0 + 1e-6) + 1e-9;
    ThumpLevinson(r_.data(), order_, a_.data());

    // The prediction errors of both raw stretches, again as one complex transform against the
    // filter's; the transform is long enough that no error wraps round.
    std::fill(filterRe_.begin(), filterRe_.end(), 0.0);
    std::fill(filterIm_.begin(), filterIm_.end(), 0.0);
    std::copy(a_.begin(), a_.end(), filterRe_.begin());
    fft_.Forward(filterRe_.data(), filterIm_.data());
    std::fill(re_.begin(), re_.end(), 0.0);
    std::fill(im_.begin(), im_.end(), 0.0);
    std::copy(before, before + length, re_.begin());
    std::copy(after, after + length, im_.begin());
    fft_.Forward(re_.data(), im_.data());
    for (std::size_t k = 0; k < n; ++k) {
        const double r = re_[k] * filterRe_[k] - im_[k] * filterIm_[k];
        const double i = re_[k] * filterIm_[k] + im_[k] * filterRe_[k];
        re_[k] = r;
        im_[k] = i;
    }
    fft_.Inverse(re_.data(), im_.data());
    double first = 0.0;
    double second = 0.0;
    for (std::size_t t = order; t < length; ++t) {
        first += re_[t] * re_[t];
        second += im_[t] * im_[t];
    }
    const double inside = static_cast<double>(std::max<std::size_t>(1, length - order));
    variance_ = 0.5 * (first / inside + second / inside) + 1.0;
}

} // namespace engine::restoration
