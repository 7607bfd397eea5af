// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/ThumpCosine.h"

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace engine::restoration {
namespace {

// Taylor series on |x| ≤ π/4, far enough that the first term left out is below 1e-20.
double CosNear(double x)
{
    const double x2 = x * x;
    double sum = 1.0 / 20922789888000.0; // 1/16!
    for (const double d : {-1.0 / 87178291200.0,
                           1.0 / 479001600.0,
                           -1.0 / 3628800.0,
                           1.0 / 40320.0,
                           -1.0 / 720.0,
                           1.0 / 24.0,
                           -1.0 / 2.0,
                           1.0}) {
        sum = sum * x2 + d;
    }
    return sum;
}

double SinNear(double x)
{
    const double x2 = x * x;
    double sum = -1.0 / 1307674368000.0; // −1/15!
    for (const double d : {1.0 / 6227020800.0,
                           -1.0 / 39916800.0,
                           1.0 / 362880.0,
                           -1.0 / 5040.0,
                           1.0 / 120.0,
                           -1.0 / 6.0,
                           1.0}) {
        sum = sum * x2 + d;
    }
    return sum * x;
}

} // namespace

double ThumpCosPi(double t)
{
    // cos is even with period 2 in t: fold t into [0, 1], then about 1/2 and 1/4 (fmod is exact).
    double u = std::fmod(std::abs(t), 2.0);
    if (u > 1.0) {
        u = 2.0 - u;
    }
    double sign = 1.0;
    if (u > 0.5) {
        u = 1.0 - u;
        sign = -1.0;
    }
    return sign *
           (u <= 0.25 ? CosNear(std::numbers::pi * u) : SinNear(std::numbers::pi * (0.5 - u)));
}

double ThumpSinPi(double t)
{
    // sin is odd with period 2 in t: fold t into [0, 1], then about 1/2 and 1/4.
    double sign = t < 0.0 ? -1.0 : 1.0;
    double u = std::fmod(std::abs(t), 2.0);
    if (u > 1.0) {
        u -= 1.0;
        sign = -sign;
    }
    if (u > 0.5) {
        u = 1.0 - u;
    }
    return sign *
           (u <= 0.25 ? SinNear(std::numbers::pi * u) : CosNear(std::numbers::pi * (0.5 - u)));
}

} // namespace engine::restoration
