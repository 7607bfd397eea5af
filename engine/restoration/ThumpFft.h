// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <vector>

namespace engine::restoration {

// A complex FFT of one power-of-two size on split real and imaginary parts, radix 2, for
// convolutions and power spectra: the forward transform leaves the spectrum in bit-reversed
// order and the inverse takes it in that order, so neither spends time reordering (products
// and sums of spectra do not care about the order). Every butterfly is written out in a fixed
// order, so a vectorised build gives the same bits as a scalar one.
class ThumpFft
{
public:
    explicit ThumpFft(std::size_t size); // a power of two, at least 4

    std::size_t Size() const { return size_; }

    // In place, Size() values each: position i receives X[Frequency(i)], where
    // X[k] = Σ x[n] e^(−2πikn/N).
    void Forward(double* re, double* im) const;
    // In place, from a spectrum in Forward's order: the inverse transform in natural order,
    // scaled by 1/N.
    void Inverse(double* re, double* im) const;

    // The frequency held at position i after Forward.
    std::size_t Frequency(std::size_t i) const { return reversed_[i]; }

    // The position that holds frequency N − Frequency(i) (mod N): the partner of a real
    // signal's bin.
    std::size_t Mirror(std::size_t i) const { return mirror_[i]; }

private:
    // One stage of butterflies of half-length `half` over the whole transform.
    template <bool Split> void Stage(double* re, double* im, std::size_t half) const;

    std::size_t size_;
    std::vector<std::size_t> reversed_;
    std::vector<std::size_t> mirror_;
    std::vector<double> cos_; // per stage of half-length h, from offset h − 1: cos(πj/h), j < h
    std::vector<double> sin_; // and −sin(πj/h)
};

} // namespace engine::restoration
