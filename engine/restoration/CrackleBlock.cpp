// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/CrackleBlock.h"

#include "engine/restoration/ArModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace engine::restoration {

namespace {

// The median absolute deviation of Gaussian noise is this share of its standard deviation.
constexpr double kMadToSigma = 1.4826;

// The median of v (the mean of the middle two for an even count); reorders v.
double Median(std::vector<double>& v)
{
    const std::size_t half = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + half, v.end());
    const double upper = v[half];
    if (v.size() % 2 == 1) {
        return upper;
    }
    const double lower = *std::max_element(v.begin(), v.begin() + half);
    return 0.5 * (lower + upper);
}

// The inverse of the L x L Toeplitz matrix of ra with a ridge, row-major.
std::vector<double> ToeplitzInverse(const std::vector<double>& ra, int L)
{
    const std::size_t n = L;
    const double ridge = 1e-9 * ra[0];
    const auto element = [&](std::size_t i, std::size_t j) {
        const std::size_t d = i - j;
        return (d < ra.size() ? ra[d] : 0.0) + (d == 0 ? ridge : 0.0);
    };
    const std::vector<std::int32_t> first(n, 0);
    EnvelopeCholesky factor;
    std::vector<double> inverse(n * n, 0.0);
    if (!factor.Factor(first, element)) {
        return inverse;
    }
    std::vector<double> column(n);
    for (std::size_t j = 0; j < n; ++j) {
        std::fill(column.begin(), column.end(), 0.0);
        column[j] = 1.0;
        factor.Solve(column);
        for (std::size_t i = 0; i < n; ++i) {
            inverse[i * n + j] = column[i];
        }
    }
    return inverse;
}

} // namespace

double CrackleBlock::Sigma(std::int64_t offset) const
{
    const std::int64_t last = static_cast<std::int64_t>(scale2.size()) - 1;
    return std::sqrt(scale2[std::clamp<std::int64_t>(offset / subBlock, 0, last)]);
}

CrackleAnalyser::CrackleAnalyser(const CrackleParameters& parameters)
    : p_(parameters)
{
    const int p = p_.order;
    left_ = 2 * p + p_.maxImpulse + p_.localWindow + p_.neighbourhood;
    right_ = 2 * p + 2 * p_.maxImpulse + p_.localWindow + p_.neighbourhood;
    reachBefore_ = std::max(p_.margin, left_);
    reachAfter_ = std::max(p_.margin, right_);
}

void CrackleAnalyser::Scales(CrackleBlock& block)
{
    // A sub-block's scale is the largest of its own and its neighbours': a transient raises the
    // scale a little before and after itself, where the model is already disturbed.
    const int sub = p_.subBlock;
    const int count = std::max(1, p_.block / sub);
    std::vector<double> own(count);
    magnitude_.resize(sub);
    for (int s = 0; s < count; ++s) {
        const double* e = e_.data() + left_ + s * sub;
        for (int i = 0; i < sub; ++i) {
            magnitude_[i] = std::abs(e[i]);
        }
        own[s] = kMadToSigma * Median(magnitude_);
    }
    // White noise of inputFloor at the input leaves a prediction error of power floor^2 * ra[0].
    const double inputFloor2 = p_.inputFloor * p_.inputFloor * block.ra[0];
    block.scale2.resize(count);
    block.subBlock = sub;
    for (int s = 0; s < count; ++s) {
        double scale = own[s];
        if (s > 0) {
            scale = std::max(scale, own[s - 1]);
        }
        if (s + 1 < count) {
            scale = std::max(scale, own[s + 1]);
        }
        scale = std::max(scale, p_.residualFloor);
        block.scale2[s] = std::max(scale * scale, inputFloor2);
    }
}

CrackleBlock CrackleAnalyser::Analyse(const double* signal, std::int64_t start)
{
    const int p = p_.order;
    const int N = p_.block;
    const int lmax = p_.maxImpulse;
    const int nms = p_.neighbourhood;
    const int wl = p_.localWindow;
    CrackleBlock block;
    block.a = FitBurg(std::span(signal - p_.margin, N + 2 * p_.margin), p);
    block.ra = FilterAutocorrelation(block.a);
    for (int L = 1; L <= lmax; ++L) {
        block.inverse.push_back(ToeplitzInverse(block.ra, L));
    }

    // The window: prediction errors where the whole filter lies inside it (0 before), and the
    // matched filter of those.
    const int W = N + left_ + right_;
    e_.assign(W, 0.0);
    PredictionError(std::span(signal - left_, W), block.a, std::span(e_).subspan(p));
    c_.resize(W - p);
    MatchedFilter(e_, block.a, c_);
    energy_.resize(W + 1);
    energy_[0] = 0.0;
    for (int i = 0; i < W; ++i) {
        energy_[i + 1] = energy_[i] + e_[i] * e_[i];
    }
    Scales(block);

    // The statistic of every start from -nms to N + nms - 1 (block offsets) and length.
    const int starts = N + 2 * nms;
    explained_.resize(static_cast<std::size_t>(starts) * lmax);
    scaleUsed_.resize(explained_.size());
    amplitude_.resize(explained_.size());
    best_.resize(starts);
    bestLength_.resize(starts);
    const double unexplainedSamples = 2 * wl + p;
    const int lastSub = static_cast<int>(block.scale2.size()) - 1;
    for (int s = 0, sub = 0, subEnd = block.subBlock; s < starts; ++s) {
        const int j = s - nms;
        const int i = left_ + j;
        if (j >= subEnd && sub < lastSub) {
            ++sub;
            subEnd += block.subBlock;
        }
        const double sig2 = block.scale2[sub];
        double best = -std::numeric_limits<double>::infinity();
        int bestLength = 1;
        for (int L = 1; L <= lmax; ++L) {
            double largest = 0.0;
            const double dE = block.Explained(c_.data() + i, L, &largest);
            // Energy the impulse leaves unexplained around it: a transient or a glottal pulse
            // the model does not follow raises the scale there, an isolated impulse does not.
            const double around = energy_[i + L + p + wl] - energy_[i - wl];
            const double s2 = std::max(sig2, std::max(around - dE, 0.0) / unexplainedSamples);
            const double q = dE / s2 - p_.lengthPenalty * (L - 1);
            const std::size_t at = static_cast<std::size_t>(s) * lmax + L - 1;
            explained_[at] = dE;
            scaleUsed_[at] = s2;
            amplitude_[at] = largest;
            if (q > best) {
                best = q;
                bestLength = L;
            }
        }
        best_[s] = best;
        bestLength_[s] = bestLength;
    }

    // Detections: local maxima above the threshold, each localised with one scale for all the
    // spans around it (the local scale changes from start to start as a neighbour enters its
    // window, which would otherwise decide the span).
    const double threshold2 = p_.threshold * p_.threshold;
    for (int s = nms; s < N + nms; ++s) {
        if (!(best_[s] > threshold2)) {
            continue;
        }
        const double peak =
            *std::max_element(best_.begin() + (s - nms), best_.begin() + (s + nms + 1));
        if (best_[s] < peak) {
            continue;
        }
        const double s2ref = scaleUsed_[static_cast<std::size_t>(s) * lmax + bestLength_[s] - 1];
        double bestQ = -std::numeric_limits<double>::infinity();
        int bestStart = s;
        int bestLength = bestLength_[s];
        for (int t = s - nms; t <= s + nms; ++t) {
            for (int L = 1; L <= lmax; ++L) {
                const double q = explained_[static_cast<std::size_t>(t) * lmax + L - 1] -
                                 p_.lengthPenalty * s2ref * (L - 1);
                if (q > bestQ) {
                    bestQ = q;
                    bestStart = t;
                    bestLength = L;
                }
            }
        }
        const double amplitude =
            amplitude_[static_cast<std::size_t>(bestStart) * lmax + bestLength - 1];
        block.detections.push_back(
            {start + bestStart - nms, bestLength, amplitude > p_.maxAmplitude});
    }
    MarkWideDisturbances(block, signal, start);
    return block;
}

// A wide click is explained by no impulse of crackle's length, so the scale it raises keeps it
// below the threshold, while the model's ringing after it looks like crackle: left alone, that
// ringing is redrawn, and the line a detection pass later draws across the click ends on it.
// Such a disturbance is marked as a big detection, which guards its surroundings.
void CrackleAnalyser::MarkWideDisturbances(CrackleBlock& block,
                                           const double* signal,
                                           std::int64_t start)
{
    const int N = p_.block;
    const int nms = p_.neighbourhood;
    const int lmax = p_.maxImpulse;
    const int lastSub = static_cast<int>(block.scale2.size()) - 1;
    const double ratio2 = p_.wideRatio * p_.wideRatio;
    const auto unexplained = [&](int s) {
        const int sub = std::clamp((s - nms) / block.subBlock, 0, lastSub);
        const auto first = scaleUsed_.begin() + static_cast<std::ptrdiff_t>(s) * lmax;
        return *std::min_element(first, first + lmax) > ratio2 * block.scale2[sub];
    };
    const std::size_t impulses = block.detections.size();
    const int step = std::max(1, p_.wideWindow / 2);
    for (int s = nms; s < N + nms;) {
        if (!unexplained(s)) {
            ++s;
            continue;
        }
        const int from = s - nms;
        while (s < N + nms && unexplained(s)) {
            ++s;
        }
        const int to = s - nms + lmax - 1;
        for (int w = from; w < to; w += step) {
            if (Disturbed(block, signal, start, w, impulses)) {
                block.detections.push_back({start + w, p_.wideWindow, true});
            }
        }
    }
}

// Whether the wideWindow samples from block offset w depart from the model's interpolation of
// them by more than crackle does, the first `impulses` detections in their context taken as
// unknown too (so that crackle there does not pull the interpolation).
bool CrackleAnalyser::Disturbed(const CrackleBlock& block,
                                const double* signal,
                                std::int64_t start,
                                int w,
                                std::size_t impulses)
{
    const int p = p_.order;
    const int L = p_.wideWindow;
    // Window offsets k: the samples w - 2p + k; the unknowns lie within p of the window, each
    // with p samples of context inside it.
    const int width = L + 4 * p;
    impulse_.assign(static_cast<std::size_t>(width), 0);
    for (std::size_t i = 0; i < impulses; ++i) {
        const ImpulseSpan& d = block.detections[i];
        for (std::int64_t t = d.start; t < d.start + d.length; ++t) {
            const std::int64_t k = t - (start + w) + 2 * p;
            if (k >= p + p / 2 && k < width - p - p / 2) {
                impulse_[static_cast<std::size_t>(k)] = 1;
            }
        }
    }
    missing_.clear();
    for (int k = p; k < width - p; ++k) {
        if ((k >= 2 * p && k < 2 * p + L) || impulse_[static_cast<std::size_t>(k)]) {
            missing_.push_back(k);
        }
    }
    values_.resize(missing_.size());
    const std::span<const double> window(signal + w - 2 * p, static_cast<std::size_t>(width));
    // The window's samples, not those of detected impulses, that depart further than crackle.
    const auto departs = [&](std::size_t i) {
        const int k = missing_[i];
        return k >= 2 * p && k < 2 * p + L && !impulse_[static_cast<std::size_t>(k)] &&
               std::abs(values_[i] - window[static_cast<std::size_t>(k)]) > p_.maxAmplitude;
    };
    // Most windows depart nowhere: the posterior variances are only worked out for those that do.
    bool any = false;
    if (InterpolateLsarWith(window, missing_, block.a, block.ra, values_)) {
        for (std::size_t i = 0; i < missing_.size() && !any; ++i) {
            any = departs(i);
        }
    }
    if (!any) {
        return false;
    }
    variance_.resize(missing_.size());
    InterpolateLsarWith(window, missing_, block.a, block.ra, values_, variance_);
    const double sigma = block.Sigma(w);
    for (std::size_t i = 0; i < missing_.size(); ++i) {
        const double departure =
            std::abs(values_[i] - window[static_cast<std::size_t>(missing_[i])]);
        if (departs(i) && departure > p_.wideDeviations * sigma * std::sqrt(variance_[i])) {
            return true;
        }
    }
    return false;
}

} // namespace engine::restoration
