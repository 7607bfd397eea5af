// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/ThumpFft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace engine::restoration {
namespace {

// One stage's butterflies on a block: the halves never overlap, and saying so lets them be
// vectorised.
void Butterflies(double* __restrict ar,
                 double* __restrict ai,
                 double* __restrict br,
                 double* __restrict bi,
                 const double* __restrict wr,
                 const double* __restrict wi,
                 std::size_t half)
{
    for (std::size_t j = 0; j < half; ++j) {
        const double tr = br[j] * wr[j] - bi[j] * wi[j];
        const double ti = br[j] * wi[j] + bi[j] * wr[j];
        br[j] = ar[j] - tr;
        bi[j] = ai[j] - ti;
        ar[j] = ar[j] + tr;
        ai[j] = ai[j] + ti;
    }
}

} // namespace

ThumpFft::ThumpFft(std::size_t size)
    : size_(size)
{
    int bits = 0;
    while ((std::size_t{1} << bits) < size) {
        ++bits;
    }
    for (std::size_t i = 0; i < size; ++i) {
        std::size_t r = 0;
        for (int b = 0; b < bits; ++b) {
            r |= ((i >> b) & 1U) << (bits - 1 - b);
        }
        if (i < r) {
            swaps_.push_back(i);
            swaps_.push_back(r);
        }
    }
    for (std::size_t half = 1; half < size; half *= 2) {
        for (std::size_t j = 0; j < half; ++j) {
            const double angle = std::numbers::pi * static_cast<double>(j) / half;
            cos_.push_back(std::cos(angle));
            sin_.push_back(-std::sin(angle));
        }
    }
}

void ThumpFft::Forward(double* re, double* im) const
{
    for (std::size_t i = 0; i < swaps_.size(); i += 2) {
        std::swap(re[swaps_[i]], re[swaps_[i + 1]]);
        std::swap(im[swaps_[i]], im[swaps_[i + 1]]);
    }
    const double* wr = cos_.data();
    const double* wi = sin_.data();
    std::size_t half = 1;
    if (size_ >= 4) {
        // The first two stages at once: their factors are 1 and −i, so no multiplications.
        for (std::size_t i = 0; i < size_; i += 4) {
            const double r0 = re[i] + re[i + 1];
            const double i0 = im[i] + im[i + 1];
            const double r1 = re[i] - re[i + 1];
            const double i1 = im[i] - im[i + 1];
            const double r2 = re[i + 2] + re[i + 3];
            const double i2 = im[i + 2] + im[i + 3];
            const double r3 = re[i + 2] - re[i + 3];
            const double i3 = im[i + 2] - im[i + 3];
            re[i] = r0 + r2;
            im[i] = i0 + i2;
            re[i + 2] = r0 - r2;
            im[i + 2] = i0 - i2;
            // (r3 + i·i3) × −i = i3 − i·r3
            re[i + 1] = r1 + i3;
            im[i + 1] = i1 - r3;
            re[i + 3] = r1 - i3;
            im[i + 3] = i1 + r3;
        }
        wr += 3;
        wi += 3;
        half = 4;
    }
    for (; half < size_; half *= 2) {
        for (std::size_t start = 0; start < size_; start += 2 * half) {
            Butterflies(re + start, im + start, re + start + half, im + start + half, wr, wi, half);
        }
        wr += half;
        wi += half;
    }
}

void ThumpFft::Inverse(double* re, double* im) const
{
    // The inverse is the forward transform with the parts exchanged.
    Forward(im, re);
    const double scale = 1.0 / static_cast<double>(size_);
    for (std::size_t i = 0; i < size_; ++i) {
        re[i] *= scale;
        im[i] *= scale;
    }
}

} // namespace engine::restoration
