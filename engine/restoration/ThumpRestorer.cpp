// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/ThumpRestorer.h"

#include <algorithm>
#include <cmath>

namespace engine::restoration {
namespace {

// The scale the constants were measured in: 16-bit samples.
constexpr double kUnitsFullScale = 32768.0;
// Pushes are taken in pieces of this many samples, so that candidates are judged and samples
// released while a large push is still going in.
constexpr std::size_t kPiece = 4096;

} // namespace

// The onset detector sees raw source samples, so its floor is scaled by fullScale, while the
// fitting works in 16-bit units: at a fullScale of 8388608, toUnits_ is 1/256. pruneStep_ combines
// the sharp test with the lower of the two peak limits, both of which a confirmed thump must pass;
// the tiny reduction keeps rounding from pruning a candidate that the full test would accept.
ThumpRestorer::ThumpRestorer(const ThumpSettings& settings, std::int32_t fullScale)
    : settings_(settings)
    , fullScale_(fullScale)
    , toUnits_(kUnitsFullScale / fullScale)
    , fromUnits_(fullScale / kUnitsFullScale)
    , pruneStep_(settings.stepRatio * std::min(settings.minPeak, settings.maskedMinPeak) *
                 kUnitsFullScale * (1.0 - 1e-9))
    , onsets_(settings.onsetFloor * fullScale, settings.onsetRatio, settings.stepWindow)
    , model_(settings.order, settings.fitLength)
    , joint_(settings)
{}

void ThumpRestorer::Push(std::span<const std::int32_t> samples)
{
    while (!samples.empty()) {
        const std::size_t n = std::min(samples.size(), kPiece);
        Take(samples.first(n));
        samples = samples.subspan(n);
    }
}

void ThumpRestorer::Take(std::span<const std::int32_t> samples)
{
    // Drop what no candidate can read any more, once it is worth the move.
    const std::int64_t keepFrom = std::max(base_, released_ - settings_.History());
    // Waiting until the stale part outgrows both one piece and half the buffer keeps the cost of
    // the moves low. The three arrays are cut together because At() indexes them all through
    // base_.
    if (keepFrom - base_ > static_cast<std::int64_t>(std::max(kPiece, source_.size() / 2))) {
        const auto drop = static_cast<std::ptrdiff_t>(keepFrom - base_);
        source_.erase(source_.begin(), source_.begin() + drop);
        working_.erase(working_.begin(), working_.begin() + drop);
        touched_.erase(touched_.begin(), touched_.begin() + drop);
        base_ = keepFrom;
    }
    for (const std::int32_t sample : samples) {
        if (onsets_.Next(sample)) {
            candidates_.push_back(received_);
        }
        source_.push_back(sample);
        working_.push_back(sample * toUnits_);
        touched_.push_back(0);
        ++received_;
    }
    const std::int64_t lookAhead = settings_.LookAhead();
    // Candidates are judged in order of position, so each one reads the repairs made for earlier
    // ones. With none waiting, the newest sample is still held back, since the next to arrive may
    // be an onset that redraws it.
    while (!candidates_.empty() && candidates_.front() + lookAhead <= received_) {
        const std::int64_t onset = candidates_.front();
        candidates_.pop_front();
        Judge(onset);
    }
    // A candidate redraws from the sample before its onset on.
    Release((candidates_.empty() ? received_ : candidates_.front()) - 1);
}

void ThumpRestorer::Finish()
{
    candidates_.clear();
    Release(received_);
    if (runStart_ >= 0) {
        spans_.push_back({runStart_, received_ - 1});
        runStart_ = -1;
    }
}

void ThumpRestorer::Judge(std::int64_t n0)
{
    const ThumpSettings& s = settings_;
    // A full fitting stretch plus the filter's order must precede sample n0 − 1.
    if (n0 < skipBefore_ || n0 - 1 - s.fitLength - s.order < 0) {
        return;
    }
    const double* y = working_.data();
    const std::size_t at = At(n0);
    const double step = std::abs(y[at] - y[at - 1]);
    // This cheap test runs before the costly fits. With an onsetGap of 8, a rejection at 1000
    // skips candidates 1001 to 1007, and 1008 is judged afresh.
    if (step <= pruneStep_) {
        skipBefore_ = n0 + s.onsetGap;
        return;
    }
    ++fitted_;
    // The stretches end just before sample n0 − 1 and resume at n0 + longestBody, so the model
    // learns nothing from the span where the thump may lie.
    model_.Fit(y + at - 1 - s.fitLength, y + at + s.longestBody);
    const ThumpFit& fit = joint_.Fit(y + at - 1 - s.order, model_.Coefficients().data());

    const double explained = fit.onsetOnlyEnergy - fit.jointEnergy;
    const double significance = explained / model_.Variance();
    const double share = explained / std::max(fit.onsetOnlyEnergy, 1e-9);
    double peak = 0.0;
    double energy = 0.0;
    for (const double v : fit.body) {
        peak = std::max(peak, std::abs(v));
        energy += v * v;
    }
    // The body's extent: its last sample above 5 % of its peak.
    int extent = 8;
    for (int i = static_cast<int>(fit.body.size()) - 1; i >= 0; --i) {
        if (std::abs(fit.body[i]) > 0.05 * peak + 1e-9) {
            extent = std::max(8, i);
            break;
        }
    }
    // The late share leaves out the first quarter of the body: an extent of 400 and an onsetGap of
    // 8 start it at span index 109.
    const int lateFrom = 1 + s.onsetGap + std::max(4, extent / 4);
    double lateEnergy = 0.0;
    for (std::size_t i = static_cast<std::size_t>(lateFrom); i < fit.body.size(); ++i) {
        lateEnergy += fit.body[i] * fit.body[i];
    }
    const double late = lateEnergy / std::max(energy, 1e-9);
    double recent = 0.0;
    // These differences come from the repaired signal and stop short of the step itself. The added
    // 1.0 below keeps the ratio finite in silence.
    for (std::size_t i = at - s.stepWindow; i < at; ++i) {
        recent += (y[i] - y[i - 1]) * (y[i] - y[i - 1]);
    }
    const double sharpness = step / (std::sqrt(recent / s.stepWindow) + 1.0);
    double largestReturn = 0.0;
    for (std::size_t i = at + 1; i <= at + static_cast<std::size_t>(s.onsetGap); ++i) {
        largestReturn = std::max(largestReturn, std::abs(y[i] - y[i - 1]));
    }
    // A click jumps back soon after its step: with maxReturn at 0.5, a step of 1000 and a later
    // difference of 600 within the gap reject the candidate.
    const bool click = largestReturn > s.maxReturn * step;
    const double bodyPeak = peak / kUnitsFullScale;
    const bool sharp = step / kUnitsFullScale > s.stepRatio * bodyPeak;
    const bool plain = significance > s.minSignificance && share > s.minShare &&
                       bodyPeak > s.minPeak && sharp && sharpness > s.minSharpness &&
                       late < s.maxLate;
    // The masked route has its own limits and omits the sharpness test.
    const bool masked = significance > s.maskedMinSignificance && share > s.maskedMinShare &&
                        bodyPeak > s.maskedMinPeak && sharp && late < s.maskedMaxLate;
    if (click || (!plain && !masked)) {
        skipBefore_ = n0 + s.onsetGap;
        return;
    }
    // Span index 0 is sample n0 − 1, which Take has not yet released. Onset values replace
    // samples, whereas the body is subtracted from them.
    double* out = working_.data() + at - 1;
    for (std::size_t i = 0; i < fit.onset.size(); ++i) {
        out[i] = fit.onset[i];
        touched_[at - 1 + i] = 1;
    }
    for (std::size_t i = fit.onset.size(); i < fit.body.size(); ++i) {
        if (fit.body[i] != 0.0) {
            out[i] -= fit.body[i];
            touched_[at - 1 + i] = 1;
        }
    }
    // The whole extent is skipped here, so steps inside the removed body are not judged as new
    // thumps.
    skipBefore_ = n0 + extent;
    ++thumps_;
}

void ThumpRestorer::Release(std::int64_t end)
{
    if (readPosition_ > 0 && readPosition_ >= ready_.size() / 2) {
        ready_.erase(ready_.begin(), ready_.begin() + static_cast<std::ptrdiff_t>(readPosition_));
        readPosition_ = 0;
    }
    const double low = -static_cast<double>(fullScale_);
    const double high = static_cast<double>(fullScale_) - 1.0;
    for (; released_ < end; ++released_) {
        const std::size_t i = At(released_);
        std::int32_t value = source_[i];
        // Untouched samples bypass the floating-point copy, which keeps them bit-exact.
        if (touched_[i] != 0) {
            // Rounded half to even, then clamped to the scale.
            const double scaled = std::clamp(std::nearbyint(working_[i] * fromUnits_), low, high);
            value = static_cast<std::int32_t>(scaled);
        }
        ready_.push_back(value);
        // The comparison is on final integers, so a touched sample that rounds back to its source
        // value ends the run.
        if (value != source_[i]) {
            if (runStart_ < 0) {
                runStart_ = released_;
            }
        } else if (runStart_ >= 0) {
            spans_.push_back({runStart_, released_ - 1});
            runStart_ = -1;
        }
    }
}

std::size_t ThumpRestorer::Ready() const
{
    // With runStart_ at 500, released_ at 520 and pulled_ at 300, 200 samples are ready.
    const std::int64_t settled = runStart_ >= 0 ? runStart_ : released_;
    return static_cast<std::size_t>(settled - pulled_);
}

std::size_t ThumpRestorer::Pull(std::span<std::int32_t> out)
{
    const std::size_t n = std::min(out.size(), Ready());
    std::copy_n(ready_.begin() + static_cast<std::ptrdiff_t>(readPosition_), n, out.begin());
    readPosition_ += n;
    pulled_ += static_cast<std::int64_t>(n);
    return n;
}

std::vector<ThumpSpan> ThumpRestorer::TakeSpans()
{
    // Swapping empties spans_, so no span is handed out twice.
    std::vector<ThumpSpan> spans;
    spans.swap(spans_);
    return spans;
}

} // namespace engine::restoration
