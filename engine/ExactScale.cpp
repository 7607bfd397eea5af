// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExactScale.h"

#include <cmath>

namespace engine {

float RoundToFloat(std::uint64_t numerator, std::uint64_t denominator)
{
    __extension__ using Wide = unsigned __int128;
    // Scale by 2^s so that the integer quotient has exactly 24 bits: 2^23 <= q < 2^24.
    int s = 0;
    Wide num = numerator;
    Wide den = denominator;
    while (num >= (den << 24)) {
        den <<= 1;
        --s;
    }
    while (num < (den << 23)) {
        num <<= 1;
        ++s;
    }
    std::uint64_t q = static_cast<std::uint64_t>(num / den);
    const Wide twiceRemainder = (num % den) * 2;
    if (twiceRemainder > den || (twiceRemainder == den && (q & 1) != 0)) {
        ++q; // may reach 2^24, which is still exact as a float
    }
    return std::ldexp(static_cast<float>(q), -s);
}

ExactScale::ExactScale(float value)
{
    int exponent = 0;
    const float fraction = std::frexp(value, &exponent); // value = fraction × 2^exponent
    mantissa_ = static_cast<std::uint64_t>(std::ldexp(fraction, 24));
    shift_ = 24 - exponent;
    if (mantissa_ == 0 || shift_ >= 64) {
        // Zero, or so small that no product below 2^32 reaches 1.
        mantissa_ = 0;
        shift_ = 0;
    }
}

} // namespace engine
