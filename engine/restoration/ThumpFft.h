// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <vector>

namespace engine::restoration {

// A complex FFT of one power-of-two size on split real and imaginary parts, radix 2. Every
// butterfly is written out in a fixed order, so a vectorised build gives the same bits as a
// scalar one.
class ThumpFft
{
public:
    explicit ThumpFft(std::size_t size); // a power of two, at least 2

    std::size_t Size() const { return size_; }

    // In place, Size() values each: X[k] = Σ x[n] e^(−2πikn/N).
    void Forward(double* re, double* im) const;
    // In place: the inverse, scaled by 1/N.
    void Inverse(double* re, double* im) const;

private:
    std::size_t size_;
    std::vector<std::size_t> swaps_; // pairs of the bit-reversal permutation
    std::vector<double> cos_;        // per stage of half-length h: cos(πj/h), j < h
    std::vector<double> sin_;        // and −sin(πj/h)
};

} // namespace engine::restoration
