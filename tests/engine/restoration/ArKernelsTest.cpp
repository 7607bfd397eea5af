// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/ArKernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace engine::restoration;

// Repeatable within a run for a given seed. The standard library may choose how the distribution
// maps its values, which does no harm here: the expected results are worked out from the same
// numbers.
std::vector<double> Random(std::size_t n, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-30000.0, 30000.0);
    std::vector<double> v(n);
    for (double& x : v) {
        x = value(random);
    }
    return v;
}

// Unlike ==, this tells 0.0 from -0.0 and accepts a NaN with identical bits.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every length from empty to a few main-loop steps and a tail, and a long one.
const std::vector<std::size_t> kLengths{0, 1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 31, 33, 2559};

// The portable kernels against a plain loop written from their definitions (which sums in the
// same tree), and every other version against the portable one, bit for bit.
TEST(ArKernels, EveryVersionGivesTheSameBitsAsThePlainDefinition)
{
    // The AVX2 table is null where it can't be used; the test then covers the portable kernels
    // alone.
    std::vector<const ArKernels*> versions{&PortableArKernels()};
    if (Avx2ArKernels() != nullptr) {
        versions.push_back(Avx2ArKernels());
    }
    for (const std::size_t n : kLengths) {
        // The filter has 49 taps, so the convolution reads up to u[n + 47], past the n outputs.
        const std::vector<double> u = Random(n + 49, 1 + n);
        const std::vector<double> v = Random(n + 49, 2 + n);
        const std::vector<double> h = Random(49, 3);

        // The eight partial sums by index modulo 8, joined as documented, then the tail.
        double partCross[8] = {};
        double partEnergy[8] = {};
        // For n = 17 this is 16: slot 0 sums elements 0 and 8, and element 16 is left to the tail.
        const std::size_t main = n / 8 * 8;
        for (std::size_t i = 0; i < main; ++i) {
            partCross[i % 8] += u[i] * v[i];
            partEnergy[i % 8] += u[i] * u[i] + v[i] * v[i];
        }
        // Floating-point addition is not associative, so the grouping decides the last bits. This
        // one equals adding two four-wide vectors, then folding the result in half twice.
        const auto join = [](const double* p) {
            return ((p[0] + p[4]) + (p[2] + p[6])) + ((p[1] + p[5]) + (p[3] + p[7]));
        };
        double tailCross = 0.0;
        double tailEnergy = 0.0;
        for (std::size_t i = main; i < n; ++i) {
            tailCross += u[i] * v[i];
            tailEnergy += u[i] * u[i] + v[i] * v[i];
        }
        const double expectedCross = join(partCross) + tailCross;
        const double expectedEnergy = join(partEnergy) + tailEnergy;

        std::vector<double> expectedOut(n);
        for (std::size_t t = 0; t < n; ++t) {
            double sum = 0.0;
            for (std::size_t k = 0; k < h.size(); ++k) {
                // The filter runs backwards over the input: for t = 0, h[0] meets u[48] and h[48]
                // meets u[0].
                sum += h[k] * u[t + h.size() - 1 - k];
            }
            expectedOut[t] = sum;
        }
        std::vector<double> expectedF = u;
        std::vector<double> expectedB = v;
        for (std::size_t i = 0; i < n; ++i) {
            // Both results use the old values of u and v, so a kernel working in place must read
            // each pair before it writes either.
            expectedF[i] = u[i] + 0.37 * v[i];
            expectedB[i] = v[i] + 0.37 * u[i];
        }

        for (const ArKernels* kernels : versions) {
            SCOPED_TRACE(std::string(kernels->name) + " n=" + std::to_string(n));
            double cross = 0.0;
            double energy = 0.0;
            kernels->crossAndEnergy(u.data(), v.data(), n, cross, energy);
            EXPECT_TRUE(SameBits(cross, expectedCross));
            EXPECT_TRUE(SameBits(energy, expectedEnergy));

            std::vector<double> out(n);
            kernels->convolve(u.data(), h.data(), h.size(), out.data(), n);
            for (std::size_t t = 0; t < n; ++t) {
                EXPECT_TRUE(SameBits(out[t], expectedOut[t])) << t;
            }

            std::vector<double> f = u;
            std::vector<double> b = v;
            kernels->reflect(f.data(), b.data(), n, 0.37);
            // The vectors are compared whole, including the 49 elements beyond n, so a write past
            // the end shows up too.
            EXPECT_EQ(f, expectedF);
            EXPECT_EQ(b, expectedB);
        }
    }
}

} // namespace
