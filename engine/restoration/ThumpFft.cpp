// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/ThumpFft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace engine::restoration {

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
    for (std::size_t half = 1; half < size_; half *= 2) {
        for (std::size_t start = 0; start < size_; start += 2 * half) {
            double* ar = re + start;
            double* ai = im + start;
            double* br = ar + half;
            double* bi = ai + half;
            for (std::size_t j = 0; j < half; ++j) {
                const double tr = br[j] * wr[j] - bi[j] * wi[j];
                const double ti = br[j] * wi[j] + bi[j] * wr[j];
                br[j] = ar[j] - tr;
                bi[j] = ai[j] - ti;
                ar[j] = ar[j] + tr;
                ai[j] = ai[j] + ti;
            }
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
