// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/ArModel.h"

#include "ArProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using namespace engine::restoration;
using restoration_test::ArProcess;
using restoration_test::DenseSolve;

// The minimiser of a convex function on [-1, 1], by ternary search (to about the square root of
// the precision, as the function is flat at its minimum).
double ConvexMinimiser(const std::function<double(double)>& energy)
{
    double lo = -1.0;
    double hi = 1.0;
    for (int i = 0; i < 200; ++i) {
        const double m1 = lo + (hi - lo) / 3.0;
        const double m2 = hi - (hi - lo) / 3.0;
        if (energy(m1) < energy(m2)) {
            hi = m2;
        } else {
            lo = m1;
        }
    }
    return 0.5 * (lo + hi);
}

// Summed forward and backward prediction-error energy of the order-2 model with reflections
// k1, k2, written from the definition: forward predicts x[t] from x[t-1], x[t-2]; backward
// predicts x[t-2] from x[t-1], x[t].
double ForwardBackwardEnergy2(const std::vector<double>& x, double k1, double k2)
{
    const double a1 = k1 + k2 * k1;
    const double a2 = k2;
    double sum = 0.0;
    for (std::size_t t = 2; t < x.size(); ++t) {
        const double f = x[t] + a1 * x[t - 1] + a2 * x[t - 2];
        const double b = x[t - 2] + a1 * x[t - 1] + a2 * x[t];
        sum += f * f + b * b;
    }
    return sum;
}

TEST(ArModel, BurgMinimisesForwardBackwardEnergyStageByStage)
{
    const std::vector<double> model{1.0, -1.2, 0.6};
    const std::vector<double> x = ArProcess(model, 300, 100.0, 7);

    const std::vector<double> a1 = FitBurg(x, 1);
    const double k1 = ConvexMinimiser([&](double k) {
        double sum = 0.0;
        for (std::size_t t = 1; t < x.size(); ++t) {
            const double f = x[t] + k * x[t - 1];
            const double b = x[t - 1] + k * x[t];
            sum += f * f + b * b;
        }
        return sum;
    });
    ASSERT_EQ(a1.size(), 2u);
    EXPECT_EQ(a1[0], 1.0);
    EXPECT_NEAR(a1[1], k1, 1e-6);

    // The second stage keeps the first reflection and minimises over the second.
    const std::vector<double> a2 = FitBurg(x, 2);
    const double k2 =
        ConvexMinimiser([&](double k) { return ForwardBackwardEnergy2(x, a1[1], k); });
    ASSERT_EQ(a2.size(), 3u);
    EXPECT_NEAR(a2[2], k2, 1e-6);
    EXPECT_NEAR(a2[1], a1[1] + k2 * a1[1], 1e-6);
}

TEST(ArModel, BurgAndLevinsonRecoverAKnownProcess)
{
    const std::vector<double> model{1.0, -1.6, 0.9, -0.2};
    const std::vector<double> x = ArProcess(model, 40000, 50.0, 11);
    const std::vector<double> burg = FitBurg(x, 3);
    double power = 0.0;
    const std::vector<double> levinson = SolveLevinson(Autocorrelation(x, 3), 3, &power);
    for (std::size_t k = 0; k < model.size(); ++k) {
        EXPECT_NEAR(burg[k], model[k], 0.02) << k;
        EXPECT_NEAR(levinson[k], model[k], 0.02) << k;
    }
    // The error power per sample is that of the driving noise.
    EXPECT_NEAR(power / x.size(), 50.0 * 50.0, 0.05 * 50.0 * 50.0);

    // The prediction error of the true model is the white driving noise: its energy is the
    // smallest any model of this order reaches on the same samples, within sampling error.
    std::vector<double> e(x.size() - 3);
    PredictionError(x, burg, e);
    double energy = 0.0;
    for (const double v : e) {
        energy += v * v;
    }
    EXPECT_NEAR(energy / e.size(), 50.0 * 50.0, 0.05 * 50.0 * 50.0);
}

TEST(ArModel, BurgOnSilenceIsTheIdentityFilter)
{
    const std::vector<double> x(64, 0.0);
    const std::vector<double> a = FitBurg(x, 8);
    ASSERT_EQ(a.size(), 9u);
    EXPECT_EQ(a[0], 1.0);
    for (std::size_t k = 1; k < a.size(); ++k) {
        EXPECT_EQ(a[k], 0.0);
    }
}

TEST(ArModel, LevinsonSolvesTheToeplitzNormalEquations)
{
    const std::vector<double> x = ArProcess(std::vector<double>{1.0, -0.5, 0.3}, 500, 10.0, 3);
    for (const int order : {1, 2, 5, 12}) {
        const std::vector<double> r = Autocorrelation(x, order);
        // sum_{k>=1} a_k r[|i-k|] = -r[i] for i = 1..order.
        std::vector<double> m(order * order);
        std::vector<double> b(order);
        for (int i = 0; i < order; ++i) {
            for (int k = 0; k < order; ++k) {
                m[i * order + k] = r[std::abs(i - k)];
            }
            b[i] = -r[i + 1];
        }
        const std::vector<double> dense = DenseSolve(m, b);
        const std::vector<double> a = SolveLevinson(r, order);
        for (int k = 0; k < order; ++k) {
            EXPECT_NEAR(a[k + 1], dense[k], 1e-9) << "order " << order << " k " << k;
        }
    }
}

TEST(ArModel, AutocorrelationAndMatchedFilterFollowTheirSums)
{
    const std::vector<double> x{3.0, -1.0, 2.0, 0.5, -4.0};
    const std::vector<double> r = Autocorrelation(x, 6);
    EXPECT_EQ(r[0], 9.0 + 1.0 + 4.0 + 0.25 + 16.0);
    EXPECT_EQ(r[1], -3.0 - 2.0 + 1.0 - 2.0);
    EXPECT_EQ(r[4], -12.0);
    EXPECT_EQ(r[5], 0.0);
    EXPECT_EQ(r[6], 0.0);

    const std::vector<double> a{1.0, -0.5};
    std::vector<double> e(4);
    PredictionError(x, a, e);
    EXPECT_EQ(e, (std::vector<double>{-1.0 - 1.5, 2.0 + 0.5, 0.5 - 1.0, -4.0 - 0.25}));
    std::vector<double> c(3);
    MatchedFilter(e, a, c);
    EXPECT_EQ(c, (std::vector<double>{e[0] - 0.5 * e[1], e[1] - 0.5 * e[2], e[2] - 0.5 * e[3]}));
    EXPECT_EQ(FilterAutocorrelation(a), (std::vector<double>{1.25, -0.5}));
}

// A brute-force LSAR: the prediction error of every t with the whole filter inside x, as a dense
// matrix over the unknowns (e = A_u u + e_known), minimised by solving A_u^T A_u u = -A_u^T e_known
// densely. Returns the values and, in `inverse`, the diagonal of (A_u^T A_u)^-1.
std::vector<double> BruteForceLsar(const std::vector<double>& x,
                                   const std::vector<std::int32_t>& missing,
                                   const std::vector<double>& a,
                                   std::vector<double>& inverse)
{
    const std::size_t p = a.size() - 1;
    const std::size_t m = missing.size();
    std::vector<double> known = x;
    for (const std::int32_t u : missing) {
        known[u] = 0.0;
    }
    std::vector<double> g(m * m, 0.0);
    std::vector<double> rhs(m, 0.0);
    for (std::size_t t = p; t < x.size(); ++t) {
        std::vector<double> row(m, 0.0);
        double e0 = 0.0;
        for (std::size_t k = 0; k <= p; ++k) {
            e0 += a[k] * known[t - k];
            for (std::size_t i = 0; i < m; ++i) {
                if (static_cast<std::size_t>(missing[i]) == t - k) {
                    row[i] = a[k];
                }
            }
        }
        for (std::size_t i = 0; i < m; ++i) {
            rhs[i] -= row[i] * e0;
            for (std::size_t j = 0; j < m; ++j) {
                g[i * m + j] += row[i] * row[j];
            }
        }
    }
    inverse.assign(m, 0.0);
    for (std::size_t i = 0; i < m; ++i) {
        std::vector<double> unit(m, 0.0);
        unit[i] = 1.0;
        inverse[i] = DenseSolve(g, unit)[i];
    }
    return DenseSolve(g, rhs);
}

struct LsarCase
{
    const char* name;
    std::vector<std::int32_t> missing;
};

class Lsar : public testing::TestWithParam<LsarCase>
{
};

TEST_P(Lsar, MatchesTheDenseMinimisationOfTheErrorEnergy)
{
    const std::vector<double> model{1.0, -1.7, 1.2, -0.4, 0.1};
    std::vector<double> x = ArProcess(model, 120, 300.0, 5);
    const std::vector<double> a = FitBurg(x, 4);
    const std::vector<std::int32_t>& missing = GetParam().missing;

    std::vector<double> expectedVariance;
    const std::vector<double> expected = BruteForceLsar(x, missing, a, expectedVariance);
    // The values at the missing samples must not matter.
    for (const std::int32_t u : missing) {
        x[u] = 1e6;
    }
    std::vector<double> values(missing.size());
    std::vector<double> variance(missing.size());
    ASSERT_TRUE(InterpolateLsar(x, missing, a, values, variance));
    for (std::size_t i = 0; i < missing.size(); ++i) {
        EXPECT_NEAR(values[i], expected[i], 1e-6 * 300.0) << "sample " << missing[i];
        EXPECT_NEAR(variance[i], expectedVariance[i], 1e-6 * expectedVariance[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ArModel,
    Lsar,
    testing::Values(LsarCase{"OneSample", {50}},
                    LsarCase{"ARun", {40, 41, 42}},
                    LsarCase{"RunsCloserThanTheOrder", {30, 31, 34, 36, 37, 38}},
                    LsarCase{"RunsFarApart", {10, 11, 60, 100, 101, 102, 103}},
                    LsarCase{"ALongGap", {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32}}),
    [](const testing::TestParamInfo<LsarCase>& info) { return std::string(info.param.name); });

TEST(ArModel, LsarRedrawsAPredictableSignalClosely)
{
    // A pure sinusoid is an AR(2) process with no innovation: a gap in it is redrawn almost
    // exactly, where a straight line would miss by its curvature.
    const double w = 0.05;
    std::vector<double> x(200);
    for (std::size_t t = 0; t < x.size(); ++t) {
        x[t] = 1000.0 * std::sin(w * t + 0.3);
    }
    const std::vector<double> a{1.0, -2.0 * std::cos(w), 1.0};
    std::vector<std::int32_t> missing;
    for (std::int32_t t = 90; t < 110; ++t) {
        missing.push_back(t);
    }
    std::vector<double> values(missing.size());
    ASSERT_TRUE(InterpolateLsar(x, missing, a, values));
    for (std::size_t i = 0; i < missing.size(); ++i) {
        EXPECT_NEAR(values[i], x[missing[i]], 0.05);
    }
}

} // namespace
