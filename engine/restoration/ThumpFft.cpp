// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/ThumpFft.h"

#include "engine/restoration/ThumpCosine.h"

namespace engine::restoration {
namespace {

// One stage's butterflies on a block, decimation in frequency (Split) or in time: the halves
// never overlap, and saying so lets the loop be vectorised.
template <bool Split>
void Butterflies(double* __restrict ar,
                 double* __restrict ai,
                 double* __restrict br,
                 double* __restrict bi,
                 const double* __restrict wr,
                 const double* __restrict wi,
                 std::size_t half)
{
    for (std::size_t j = 0; j < half; ++j) {
        if constexpr (Split) {
            // Decimation in frequency turns the difference by the factor after subtracting; both
            // differences are taken before ar and ai are overwritten.
            const double dr = ar[j] - br[j];
            const double di = ai[j] - bi[j];
            ar[j] = ar[j] + br[j];
            ai[j] = ai[j] + bi[j];
            br[j] = dr * wr[j] - di * wi[j];
            bi[j] = dr * wi[j] + di * wr[j];
        } else {
            // Decimation in time turns the second half first. br and bi are written before ar and
            // ai, as they need the old values of those.
            const double tr = br[j] * wr[j] - bi[j] * wi[j];
            const double ti = br[j] * wi[j] + bi[j] * wr[j];
            br[j] = ar[j] - tr;
            bi[j] = ai[j] - ti;
            ar[j] = ar[j] + tr;
            ai[j] = ai[j] + ti;
        }
    }
}

} // namespace

ThumpFft::ThumpFft(std::size_t size)
    : size_(size)
    , reversed_(size)
    , mirror_(size)
{
    int bits = 0;
    while ((std::size_t{1} << bits) < size) {
        ++bits;
    }
    std::vector<std::size_t> position(size);
    for (std::size_t i = 0; i < size; ++i) {
        std::size_t r = 0;
        for (int b = 0; b < bits; ++b) {
            // Bit b of i moves to bit bits - 1 - b: for size 8, 1 (001) gives 4 (100) and 3 (011)
            // gives 6 (110).
            r |= ((i >> b) & 1U) << (bits - 1 - b);
        }
        reversed_[i] = r;
        position[r] = i;
    }
    for (std::size_t i = 0; i < size; ++i) {
        // For size 8, position 4 holds frequency 1, whose partner 7 sits at position 7. The modulo
        // maps frequency 0 to itself rather than to size.
        mirror_[i] = position[(size - reversed_[i]) % size];
    }
    // Halves 1, 2, 4, … append that many factors each, so half h starts at h - 1, the offset Stage
    // reads from. For size 8, half 4 takes entries 3 to 6. Another order of stages here would
    // break that offset.
    for (std::size_t half = 1; half < size; half *= 2) {
        for (std::size_t j = 0; j < half; ++j) {
            const double t = static_cast<double>(j) / static_cast<double>(half);
            cos_.push_back(ThumpCosPi(t));
            sin_.push_back(-ThumpSinPi(t));
        }
    }
}

template <bool Split> void ThumpFft::Stage(double* re, double* im, std::size_t half) const
{
    for (std::size_t start = 0; start < size_; start += 2 * half) {
        Butterflies<Split>(re + start,
                           im + start,
                           re + start + half,
                           im + start + half,
                           cos_.data() + half - 1,
                           sin_.data() + half - 1,
                           half);
    }
}

void ThumpFft::Forward(double* re, double* im) const
{
    // Each stage sends even frequencies to the first half and odd ones to the second, which is
    // what leaves the result bit-reversed. For size 4 the loop does not run and the step below
    // does the whole transform.
    for (std::size_t half = size_ / 2; half >= 4; half /= 2) {
        Stage<true>(re, im, half);
    }
    // The last two stages at once: their factors are 1 and −i, so no multiplications.
    for (std::size_t i = 0; i < size_; i += 4) {
        const double sr = re[i] + re[i + 2];
        const double si = im[i] + im[i + 2];
        const double dr = re[i] - re[i + 2];
        const double di = im[i] - im[i + 2];
        const double tr = re[i + 1] + re[i + 3];
        const double ti = im[i + 1] + im[i + 3];
        // (x1 − x3) × −i
        const double ur = im[i + 1] - im[i + 3];
        // (p + iq) × −i is q − ip, so the real difference enters with its sign turned.
        const double ui = re[i + 3] - re[i + 1];
        re[i] = sr + tr;
        im[i] = si + ti;
        // Within the four, positions 0 to 3 hold frequencies 0, 2, 1, 3: bit-reversed, as Inverse
        // expects.
        re[i + 1] = sr - tr;
        im[i + 1] = si - ti;
        re[i + 2] = dr + ur;
        im[i + 2] = di + ui;
        re[i + 3] = dr - ur;
        im[i + 3] = di - ui;
    }
}

void ThumpFft::Inverse(double* re, double* im) const
{
    // The inverse is the forward transform with the parts exchanged; from bit-reversed input,
    // decimation in time gives natural order.
    for (std::size_t half = 1; half < size_; half *= 2) {
        // Passing im as the real part does the exchange without moving data, and the result lands
        // in re and im the right way round.
        Stage<false>(im, re, half);
    }
    // Exact, since the size is a power of two.
    const double scale = 1.0 / static_cast<double>(size_);
    for (std::size_t i = 0; i < size_; ++i) {
        re[i] *= scale;
        im[i] *= scale;
    }
}

} // namespace engine::restoration
