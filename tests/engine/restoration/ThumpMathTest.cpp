// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArProcess.h"
#include "engine/restoration/ArModel.h"
#include "engine/restoration/ThumpCosine.h"
#include "engine/restoration/ThumpFft.h"
#include "engine/restoration/ThumpJointFit.h"
#include "engine/restoration/ThumpLongModel.h"
#include "engine/restoration/ThumpOnsets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using engine::restoration::ThumpFft;
using engine::restoration::ThumpJointFit;
using engine::restoration::ThumpLevinson;
using engine::restoration::ThumpLongModel;
using engine::restoration::ThumpOnsets;
using engine::restoration::ThumpSettings;

// A fixed pseudo-random sequence in [−1, 1).
class Noise
{
public:
    explicit Noise(std::uint32_t seed)
        : state_(seed)
    {}

    double Next()
    {
        // Unsigned arithmetic wraps modulo 2^32, so a given seed yields the same sequence on every
        // run, and the tolerances below can rely on fixed data.
        state_ = state_ * 1664525U + 1013904223U;
        // The top 24 bits give 0 to 2^24 − 1; dividing by 2^23 and taking away 1 puts the result
        // between −1 and 0.99999988, so 1 itself is never returned.
        return static_cast<double>(state_ >> 8) / double(1U << 23) - 1.0;
    }

private:
    std::uint32_t state_;
};

TEST(ThumpCosineTest, AgreesWithTheLibrary)
{
    // The range runs just past ±4, so several full periods and both signs are covered. As 997 is
    // odd, t lands on whole numbers (i = ±997, ±1994, ...) but never on a half.
    for (int i = -4000; i <= 4000; ++i) {
        const double t = i / 997.0;
        // The library's argument π·t is itself rounded, by up to |t| units of π's last place.
        const double tolerance = 1e-15 * (1.0 + std::abs(t));
        ASSERT_NEAR(engine::restoration::ThumpCosPi(t), std::cos(std::numbers::pi * t), tolerance)
            << t;
        ASSERT_NEAR(engine::restoration::ThumpSinPi(t), std::sin(std::numbers::pi * t), tolerance)
            << t;
    }
    // These points must be exact, which the tolerance above would not show: the library's sine of
    // a rounded π, for one, is about 1.2e-16 and not 0.
    EXPECT_EQ(engine::restoration::ThumpCosPi(0.0), 1.0);
    EXPECT_EQ(engine::restoration::ThumpCosPi(-2.0), 1.0);
    EXPECT_EQ(engine::restoration::ThumpSinPi(0.5), 1.0);
    EXPECT_EQ(engine::restoration::ThumpSinPi(-1.5), 1.0);
    EXPECT_EQ(engine::restoration::ThumpSinPi(1.0), 0.0);
}

TEST(ThumpFftTest, MatchesTheDefiningSum)
{
    for (const std::size_t n : {std::size_t{4}, std::size_t{8}, std::size_t{64}}) {
        Noise noise(7);
        std::vector<double> re(n);
        std::vector<double> im(n);
        for (std::size_t i = 0; i < n; ++i) {
            re[i] = noise.Next();
            im[i] = noise.Next();
        }
        // The transform works in place, so the input is kept for both the direct sum and the round
        // trip.
        const std::vector<double> re0 = re;
        const std::vector<double> im0 = im;
        const ThumpFft fft(n);
        fft.Forward(re.data(), im.data());
        std::vector<bool> seen(n, false);
        for (std::size_t i = 0; i < n; ++i) {
            // Forward leaves its results in an order of its own; Frequency(i) tells which
            // frequency slot i holds, and every comparison goes through it.
            const std::size_t k = fft.Frequency(i);
            ASSERT_LT(k, n);
            seen[k] = true;
            // Mirror(i) is the slot that holds the negative of slot i's frequency. For n = 8 and k
            // = 3 that is frequency 5; the outer remainder maps k = 0 to itself instead of to n.
            EXPECT_EQ(fft.Frequency(fft.Mirror(i)), (n - k) % n);
            std::complex<double> sum = 0.0;
            for (std::size_t t = 0; t < n; ++t) {
                sum += std::complex<double>(re0[t], im0[t]) *
                       std::polar(1.0, -2.0 * std::numbers::pi * double(k * t) / double(n));
            }
            EXPECT_NEAR(re[i], sum.real(), 1e-12) << n << " " << k;
            EXPECT_NEAR(im[i], sum.imag(), 1e-12) << n << " " << k;
        }
        // Every k was below n, so n distinct marks from n slots prove that Frequency is a
        // permutation, with no frequency lost or doubled.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), true), static_cast<std::ptrdiff_t>(n));
        // Inverse takes the values in the order Forward left them and must include the 1/n
        // scaling, since the input is expected back without any division here.
        fft.Inverse(re.data(), im.data());
        for (std::size_t t = 0; t < n; ++t) {
            EXPECT_NEAR(re[t], re0[t], 1e-14);
            EXPECT_NEAR(im[t], im0[t], 1e-14);
        }
    }
}

TEST(ThumpLevinsonTest, AgreesWithTheSharedSolveAtLongOrders)
{
    // A resonant AR process long enough for an order-800 fit, and a nearly singular case: a
    // pure sinusoid, whose error power falls to almost nothing after two stages.
    for (const bool sinusoid : {false, true}) {
        constexpr int order = 800;
        Noise noise(23);
        std::vector<double> x(6000);
        for (std::size_t i = 0; i < x.size(); ++i) {
            // The first two samples are noise alone because the recursion has no past yet. Its
            // poles have radius √0.8 ≈ 0.89, so the process rings but stays bounded.
            x[i] = sinusoid ? std::sin(0.01 * i)
                            : noise.Next() + (i > 1 ? 1.6 * x[i - 1] - 0.8 * x[i - 2] : 0.0);
        }
        const std::vector<double> r = engine::restoration::Autocorrelation(x, order);
        const std::vector<double> expected = engine::restoration::SolveLevinson(r, order);
        std::vector<double> a(order + 1);
        ThumpLevinson(r.data(), order, a.data());
        for (int k = 0; k <= order; ++k) {
            // The tolerance is absolute for small coefficients and relative for large ones, so one
            // bound serves both the noise and the sinusoid.
            ASSERT_NEAR(a[k], expected[k], 1e-6 * (1 + std::abs(expected[k]))) << k;
        }
    }
}

TEST(ThumpLongModelTest, MatchesDirectAutocorrelationAndErrors)
{
    constexpr int order = 24;
    constexpr int length = 300;
    Noise noise(11);
    std::vector<double> before(length);
    std::vector<double> after(length);
    for (int i = 0; i < length; ++i) {
        before[i] = 1000 * std::sin(0.05 * i) + 50 * noise.Next();
        after[i] = 800 * std::sin(0.05 * i + 1.0) + 50 * noise.Next();
    }
    ThumpLongModel model(order, length);
    model.Fit(before.data(), after.data());

    // The autocorrelation method by its definition: Hann windows, lag sums, summed over both.
    std::vector<double> r(order + 1, 0.0);
    // Each stretch is windowed and correlated by itself and only the lags are added, so no product
    // pairs a sample before the gap with one after it.
    for (const std::vector<double>* stretch : {&before, &after}) {
        std::vector<double> w(length);
        for (int j = 0; j < length; ++j) {
            // With j + 1 over length + 1 the window is symmetric and its zeros fall just outside
            // the stretch: the first and last samples keep a weight of about 0.0001.
            const double hann =
                0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (j + 1) / (length + 1));
            w[j] = (*stretch)[j] * hann;
        }
        const std::vector<double> lags = engine::restoration::Autocorrelation(w, order);
        for (int k = 0; k <= order; ++k) {
            r[k] += lags[k];
        }
    }
    // The model's own small lift of lag zero has to be repeated exactly, or the coefficients would
    // differ. It keeps the recursion's error power above zero, even for silence.
    r[0] = r[0] * (1.0 + 1e-6) + 1e-9;
    std::vector<double> a(order + 1);
    ThumpLevinson(r.data(), order, a.data());
    for (int k = 0; k <= order; ++k) {
        EXPECT_NEAR(model.Coefficients()[k], a[k], 1e-7 * (1 + std::abs(a[k]))) << k;
    }
    double mean = 0.0;
    for (const std::vector<double>* stretch : {&before, &after}) {
        double sum = 0.0;
        // The errors are taken on the unwindowed samples and start at t = order, the first with a
        // full history, which leaves 300 − 24 = 276 per stretch.
        for (int t = order; t < length; ++t) {
            double e = 0.0;
            for (int k = 0; k <= order; ++k) {
                e += a[k] * (*stretch)[t - k];
            }
            sum += e * e;
        }
        mean += 0.5 * sum / (length - order);
    }
    // The model adds 1 to the mean squared error. The noise alone has a power near 50²/3 ≈ 833, so
    // the tolerance is around a thousandth and a missing 1 would show.
    EXPECT_NEAR(model.Variance(), mean + 1.0, 1e-6 * mean);
}

// The joint fit built the plain way: every column of the problem written out over the whole
// window, filtered by direct convolution, and solved through its normal equations by Gaussian
// elimination with pivoting.
struct DenseFit
{
    double energy;
    std::vector<double> coefficients;
};

DenseFit SolveByColumns(const std::vector<std::vector<double>>& columns,
                        const std::vector<double>& target)
{
    const std::size_t n = columns.size();
    std::vector<double> m(n * n, 0.0);
    std::vector<double> b(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            for (std::size_t r = 0; r < target.size(); ++r) {
                // Entry (i, j) is the dot product of two columns and b[i] that of a column with
                // the target, so every column needs as many rows as the target.
                m[i * n + j] += columns[i][r] * columns[j][r];
            }
        }
        for (std::size_t r = 0; r < target.size(); ++r) {
            b[i] += columns[i][r] * target[r];
        }
    }
    DenseFit fit{0.0, restoration_test::DenseSolve(m, b)};
    for (std::size_t r = 0; r < target.size(); ++r) {
        // The energy is summed from the residuals themselves, so it does not depend on the
        // cancelling terms of a closed formula.
        double v = -target[r];
        for (std::size_t i = 0; i < n; ++i) {
            v += columns[i][r] * fit.coefficients[i];
        }
        fit.energy += v * v;
    }
    return fit;
}

TEST(ThumpJointFitTest, MatchesADenseSolveOfTheWholeWindow)
{
    ThumpSettings s;
    s.order = 6;
    s.onsetGap = 2;
    s.longestBody = 20;
    s.supports = {6, 11, 20};
    s.basisSize = 4;
    const int p = s.order;
    // Here nw = 33. The longest body ends at index p + 20 = 26 and enters predictions up to index
    // 32, the last in the window, so its whole effect is seen.
    const int nw = 2 * p + s.longestBody + 1;
    const int rows = nw - p;
    const int missing = s.onsetGap + 1;

    Noise noise(5);
    std::vector<double> a(p + 1);
    a[0] = 1.0;
    for (int k = 1; k <= p; ++k) {
        a[k] = 0.4 * noise.Next();
    }
    // Music, then a decaying body from just after the onset (window index p + 1).
    std::vector<double> window(nw);
    for (int i = 0; i < nw; ++i) {
        window[i] = 300 * std::sin(0.3 * i) + 40 * noise.Next();
        const int j = i - (p + 1);
        if (j >= 0 && j < 14) {
            // The body covers 14 samples, between the supports 11 and 20. Its first two, at
            // indices 7 and 8, lie inside the gap of indices 6 to 8.
            window[i] += 5000 * std::exp(-j / 4.0) * std::cos(0.4 * j);
        }
    }

    ThumpJointFit joint(s);
    ASSERT_EQ(joint.WindowLength(), static_cast<std::size_t>(nw));
    const engine::restoration::ThumpFit& fit = joint.Fit(window.data(), a.data());

    auto filtered = [&](const std::vector<double>& column) {
        std::vector<double> out(rows, 0.0);
        for (int r = 0; r < rows; ++r) {
            // Row r is the prediction error at window index p + r, the first index with p samples
            // before it. Filtering is linear, so the window can be split into known part, gap and
            // body.
            for (int k = 0; k <= p; ++k) {
                out[r] += a[k] * column[p + r - k];
            }
        }
        return out;
    };
    std::vector<double> known = window;
    std::vector<std::vector<double>> onsetColumns;
    for (int m = p; m < p + missing; ++m) {
        // The gap's samples are unknowns: they are zeroed in the known part, and each gets a unit
        // column whose coefficient is the sample's value.
        known[m] = 0.0;
        std::vector<double> unit(nw, 0.0);
        unit[m] = 1.0;
        onsetColumns.push_back(filtered(unit));
    }
    std::vector<double> target = filtered(known);
    for (double& v : target) {
        // The error to minimise is filtered(known) plus the weighted columns, while SolveByColumns
        // minimises columns minus target; hence the change of sign.
        v = -v;
    }
    const DenseFit onsetOnly = SolveByColumns(onsetColumns, target);
    EXPECT_NEAR(fit.onsetOnlyEnergy, onsetOnly.energy, 1e-7 * onsetOnly.energy);
    // The onset alone is plain least-squares AR interpolation of the gap: the shared solver's
    // fill leaves the same prediction-error energy.
    std::vector<std::int32_t> missingAt;
    for (int m = p; m < p + missing; ++m) {
        missingAt.push_back(m);
    }
    std::vector<double> filled = window;
    std::vector<double> values(missing);
    ASSERT_TRUE(engine::restoration::InterpolateLsar(filled, missingAt, a, values));
    for (int i = 0; i < missing; ++i) {
        filled[p + i] = values[i];
    }
    std::vector<double> error(nw - p);
    engine::restoration::PredictionError(filled, a, error);
    double lsarEnergy = 0.0;
    for (const double e : error) {
        lsarEnergy += e * e;
    }
    EXPECT_NEAR(fit.onsetOnlyEnergy, lsarEnergy, 1e-7 * lsarEnergy);

    double best = std::numeric_limits<double>::infinity();
    std::size_t bestSupport = 0;
    DenseFit bestFit;
    std::vector<std::vector<double>> bestBody;
    for (std::size_t b = 0; b < s.supports.size(); ++b) {
        const int support = s.supports[b];
        const std::vector<double> basis = ThumpJointFit::Basis(support, s.basisSize);
        std::vector<std::vector<double>> columns = onsetColumns;
        std::vector<std::vector<double>> bodies;
        for (int k = 0; k < s.basisSize; ++k) {
            std::vector<double> column(nw, 0.0);
            for (int j = 0; j < support; ++j) {
                // The basis holds its functions one after another, `support` values each. The body
                // starts one sample after the window's first gap sample.
                column[p + 1 + j] = basis[k * support + j];
            }
            for (int m = p; m < p + missing; ++m) {
                // Body values inside the gap are dropped because those samples are already free.
                // Left in, they would shift the onset coefficients, which would no longer be the
                // redrawn samples. The shortest support, 6, still keeps four samples for its four
                // functions.
                column[m] = 0.0;
            }
            bodies.push_back(column);
            std::vector<double> f = filtered(column);
            for (double& v : f) {
                // The body is subtracted from the window, so its filtered column enters with a
                // minus sign, while `bodies` keeps the plain shape for rebuilding it later.
                v = -v;
            }
            columns.push_back(f);
        }
        const DenseFit dense = SolveByColumns(columns, target);
        // Each support has the same 3 + 4 = 7 unknowns, so the raw energies can be compared
        // directly. On a tie the earlier support stays.
        if (dense.energy < best) {
            best = dense.energy;
            bestSupport = b;
            bestFit = dense;
            bestBody = bodies;
        }
    }
    // The fit reports the index into `supports`, not a length in samples.
    ASSERT_EQ(fit.support, bestSupport);
    EXPECT_NEAR(fit.jointEnergy, best, 1e-6 * best);
    EXPECT_LT(fit.jointEnergy, 0.1 * fit.onsetOnlyEnergy); // the body was really found
    for (int i = 0; i < missing; ++i) {
        EXPECT_NEAR(fit.onset[i], bestFit.coefficients[i], 1e-5 * 5000) << i;
    }
    for (int sIndex = 0; sIndex <= s.longestBody; ++sIndex) {
        double body = 0.0;
        for (int k = 0; k < s.basisSize; ++k) {
            // The coefficients of the gap come first, so those of the body start at `missing`.
            // Entries 0 to 2 of the body are zero, as the gap was cleared.
            body += bestBody[k][p + sIndex] * bestFit.coefficients[missing + k];
        }
        EXPECT_NEAR(fit.body[sIndex], body, 1e-5 * 5000) << sIndex;
    }
}

// The onset rule written out for each sample from the whole signal.
std::vector<bool>
OnsetsByDefinition(const std::vector<std::int32_t>& x, double floor, double ratio, int window)
{
    std::vector<bool> out(x.size());
    std::vector<std::int64_t> d(x.size(), 0);
    for (std::size_t n = 1; n < x.size(); ++n) {
        // The value is widened before subtracting, and d[0] stays 0 because the first sample has
        // no predecessor.
        d[n] = std::llabs(std::int64_t{x[n]} - x[n - 1]);
    }
    for (std::int64_t n = 0; n < static_cast<std::int64_t>(x.size()); ++n) {
        // The two steps just before n are left out, so a rise spread over neighbouring samples
        // does not raise its own threshold. For n = 100 and a window of 40, steps 58 to 97 count.
        const std::int64_t hi = std::max<std::int64_t>(n - 2, 0);
        const std::int64_t lo = std::max<std::int64_t>(n - 2 - window, 0);
        std::uint64_t sum = 0;
        for (std::int64_t m = lo; m < hi; ++m) {
            sum += static_cast<std::uint64_t>(d[m] * d[m]);
        }
        // Near the start the mean is over the steps there are. With none, the divisor is 1 and the
        // level 0, so the floor alone decides.
        const double rms = std::sqrt(double(sum) / double(std::max<std::int64_t>(1, hi - lo)));
        out[n] = double(d[n]) > floor && double(d[n]) > ratio * rms;
    }
    return out;
}

TEST(ThumpOnsetsTest, FindsAHandMadeStepAndNothingElse)
{
    std::vector<std::int32_t> x(400, 0);
    for (std::size_t n = 0; n < x.size(); ++n) {
        x[n] = static_cast<std::int32_t>(20 * std::sin(0.1 * n)) + (n >= 300 ? 2000 : 0);
    }
    ThumpOnsets onsets(983.0, 6.0, 32);
    for (std::size_t n = 0; n < x.size(); ++n) {
        // The answer for a sample comes with that sample. The sine moves by about 2 a step, so
        // only the jump of about 2000 clears the floor of 983.
        EXPECT_EQ(onsets.Next(x[n]), n == 300) << n;
    }
}

TEST(ThumpOnsetsTest, AgreesWithTheRuleOnBusySignals)
{
    // Steps of many sizes on music whose own movement changes, so that the recent level decides
    // as often as the floor does; a full 24-bit swing checks that the sums stay exact.
    for (const std::int32_t scale : {1, 256}) {
        Noise noise(17);
        std::vector<std::int32_t> x(5000);
        for (std::size_t n = 0; n < x.size(); ++n) {
            // At level 200 the noise steps have an rms near 49, and six times that is below the
            // floor of 983. At 2000 the rms is near 490, so the ratio sets the limit, near 2900.
            const double level = n < 2500 ? 200.0 : 2000.0;
            double v = level * std::sin(0.02 * n) + level * 0.3 * noise.Next();
            // This holds for about 1.5% of samples, some 75 pulses in 5000.
            if (noise.Next() > 0.97) {
                v += 20000 * noise.Next();
            }
            // Scaling after rounding makes the second signal an exact multiple of the first, with
            // the floor scaled alike.
            x[n] = static_cast<std::int32_t>(std::clamp(v, -32768.0, 32767.0)) * scale;
        }
        const double floor = 983.0 * scale;
        const std::vector<bool> expected = OnsetsByDefinition(x, floor, 6.0, 40);
        ThumpOnsets onsets(floor, 6.0, 40);
        int found = 0;
        for (std::size_t n = 0; n < x.size(); ++n) {
            const bool is = onsets.Next(x[n]);
            ASSERT_EQ(is, expected[n]) << n;
            found += is ? 1 : 0;
        }
        // The bounds make sure that the signal holds both onsets and plenty of samples that are
        // none, so agreement means something.
        EXPECT_GT(found, 20);
        EXPECT_LT(found, 150);
    }
}

} // namespace
