// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace restoration_test {

// n samples of the AR process x[t] = -sum_{k>=1} a[k] x[t - k] + w[t], w white Gaussian of
// standard deviation `scale`, after a run-in of 1000 samples so the start is stationary.
inline std::vector<double>
ArProcess(std::span<const double> a, std::size_t n, double scale, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> white(0.0, scale);
    const std::size_t runIn = 1000;
    std::vector<double> x(n + runIn, 0.0);
    for (std::size_t t = 0; t < x.size(); ++t) {
        double v = white(random);
        for (std::size_t k = 1; k < a.size() && k <= t; ++k) {
            v -= a[k] * x[t - k];
        }
        x[t] = v;
    }
    return {x.begin() + runIn, x.end()};
}

// The solution of the dense system m z = b by Gaussian elimination with partial pivoting
// (m is n x n, row-major).
inline std::vector<double> DenseSolve(std::vector<double> m, std::vector<double> b)
{
    const std::size_t n = b.size();
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < n; ++r) {
            if (std::abs(m[r * n + c]) > std::abs(m[pivot * n + c])) {
                pivot = r;
            }
        }
        for (std::size_t k = 0; k < n; ++k) {
            std::swap(m[c * n + k], m[pivot * n + k]);
        }
        std::swap(b[c], b[pivot]);
        for (std::size_t r = c + 1; r < n; ++r) {
            const double f = m[r * n + c] / m[c * n + c];
            for (std::size_t k = c; k < n; ++k) {
                m[r * n + k] -= f * m[c * n + k];
            }
            b[r] -= f * b[c];
        }
    }
    std::vector<double> z(n);
    for (std::size_t r = n; r-- > 0;) {
        double sum = b[r];
        for (std::size_t k = r + 1; k < n; ++k) {
            sum -= m[r * n + k] * z[k];
        }
        z[r] = sum / m[r * n + r];
    }
    return z;
}

} // namespace restoration_test
