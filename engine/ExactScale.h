// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace engine {

// The single-precision value nearest to numerator / denominator (ties to even), rounded once
// from the exact quotient. Both must be positive, the numerator below 2^40, the denominator
// below 2^63.
float RoundToFloat(std::uint64_t numerator, std::uint64_t denominator);

// A non-negative float taken apart as mantissa × 2^-shift, so that the product of an integer and
// the float, cut toward zero, is computed exactly in integer arithmetic: a double holds such a
// product exactly only below 2^29, and the filter pass multiplies sums up to 32767 × 65535.
class ExactScale
{
public:
    explicit ExactScale(float value);

    // trunc(n × value), exact for every n below 2^32 and value below 2^24.
    std::uint64_t TruncatedProduct(std::uint64_t n) const { return (n * mantissa_) >> shift_; }

    // The value is Mantissa() × 2^-Shift(), with Mantissa() below 2^24 and Shift() below 64.
    std::uint64_t Mantissa() const { return mantissa_; }

    unsigned Shift() const { return static_cast<unsigned>(shift_); }

private:
    std::uint64_t mantissa_;
    int shift_;
};

} // namespace engine
