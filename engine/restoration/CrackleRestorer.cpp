// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/CrackleRestorer.h"

#include "engine/restoration/ArModel.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace engine::restoration {

namespace {

constexpr std::int64_t kUnbounded = std::numeric_limits<std::int64_t>::max() / 4;

// Interpolation passes per group when span ends are given back: the last solve is kept.
constexpr int kGiveBackPasses = 5;

} // namespace

CrackleRestorer::CrackleRestorer(const CrackleSettings& settings)
    : settings_(settings)
    , p_(CrackleParametersFor(settings))
    , analyser_(p_)
    , rounds_(p_.rounds)
{
    // Zeros before the first frame, as far back as any step reads.
    const std::int64_t lead = 2 * static_cast<std::int64_t>(p_.block);
    base_ = -lead;
    Append(static_cast<std::size_t>(lead), nullptr);
}

void CrackleRestorer::Append(std::size_t count, const std::int32_t* samples)
{
    const std::size_t from = input_.size();
    input_.resize(from + count, 0.0);
    if (samples != nullptr) {
        std::copy(samples, samples + count, input_.begin() + from);
    }
    for (Round& round : rounds_) {
        // A round's output starts as its input's samples: only redrawn groups change it.
        round.signal.insert(round.signal.end(), input_.begin() + from, input_.end());
        round.found.resize(from + count, 0);
        round.spans.resize(from + count, 0);
    }
}

void CrackleRestorer::Push(std::span<const std::int32_t> samples)
{
    assert(!ended_);
    Append(samples.size(), samples.data());
    pushed_ += static_cast<std::int64_t>(samples.size());
    Advance();
}

void CrackleRestorer::Finish()
{
    if (ended_) {
        return;
    }
    ended_ = true;
    blockCount_ = (pushed_ + p_.block - 1) / p_.block;
    // Zeros after the last frame, as far on as any step reads.
    Append(static_cast<std::size_t>(p_.block + analyser_.ReachAfter() + 4 * p_.order), nullptr);
    Advance();
}

std::int64_t CrackleRestorer::KnownLength() const
{
    return ended_ ? pushed_ : kUnbounded;
}

bool CrackleRestorer::Through(std::int64_t next, std::int64_t b) const
{
    return next > b || (ended_ && next >= blockCount_);
}

std::int64_t CrackleRestorer::InputFinal(std::size_t r) const
{
    if (r == 0) {
        return ended_ ? kUnbounded : pushed_;
    }
    const Round& before = rounds_[r - 1];
    if (ended_ && before.nextRedraw >= blockCount_) {
        return kUnbounded;
    }
    return before.nextRedraw * p_.block;
}

void CrackleRestorer::Advance()
{
    bool progress = true;
    while (progress) {
        progress = false;
        for (std::size_t r = 0; r < rounds_.size(); ++r) {
            while (Step(r)) {
                progress = true;
            }
        }
    }
    DropOld();
}

// One step of round r whose inputs are final, latest stage first. The lags: detecting block b
// looks at the analyses of its neighbours (the big-impulse guard); placing a run reads the spans
// up to a block on (a run crosses at most into the next block, and detections reach a few samples
// back); a redrawn group starting in block b may reach a block on, and its last unknown's context.
bool CrackleRestorer::Step(std::size_t r)
{
    Round& round = rounds_[r];
    if (round.nextRedraw < round.nextPlacing && Through(round.nextPlacing, round.nextRedraw + 2)) {
        Redraw(r);
        return true;
    }
    if (round.nextPlacing < round.nextDetection &&
        Through(round.nextDetection, round.nextPlacing + 2)) {
        Place(r);
        return true;
    }
    if (round.nextDetection < round.nextAnalysis &&
        Through(round.nextAnalysis, round.nextDetection + 1)) {
        Detect(r);
        return true;
    }
    const std::int64_t b = round.nextAnalysis;
    if ((!ended_ || b < blockCount_) &&
        InputFinal(r) >= (b + 1) * p_.block + analyser_.ReachAfter()) {
        Analyse(r);
        return true;
    }
    return false;
}

void CrackleRestorer::Analyse(std::size_t r)
{
    Round& round = rounds_[r];
    const std::vector<double>& in = r == 0 ? input_ : rounds_[r - 1].signal;
    const std::int64_t start = round.nextAnalysis * p_.block;
    round.blocks.push_back(analyser_.Analyse(in.data() + At(start), start));
    ++round.nextAnalysis;
}

bool CrackleRestorer::NearClip(std::int64_t first, std::int64_t last) const
{
    if (settings_.clipLevel <= 0) {
        return false;
    }
    const double hot = p_.clipFraction * settings_.clipLevel;
    for (std::int64_t t = first - p_.clipGuard; t <= last + p_.clipGuard; ++t) {
        if (std::abs(input_[At(t)]) >= hot) {
            return true;
        }
    }
    return false;
}

void CrackleRestorer::CopySpans(Round& round, std::int64_t b)
{
    const std::size_t from = At(b * p_.block);
    std::copy(round.found.begin() + from,
              round.found.begin() + from + p_.block,
              round.spans.begin() + from);
}

void CrackleRestorer::Detect(std::size_t r)
{
    Round& round = rounds_[r];
    const std::int64_t b = round.nextDetection;
    const std::int64_t start = b * p_.block;
    if (r > 0) {
        const std::vector<std::uint8_t>& before = rounds_[r - 1].spans;
        for (std::int64_t t = start; t < start + p_.block; ++t) {
            round.found[At(t)] |= before[At(t)];
        }
    }
    const std::int64_t length = KnownLength();
    for (const ImpulseSpan& d : round.Block(b).detections) {
        if (d.big || d.start < p_.order || d.start + d.length > length - p_.order ||
            NearClip(d.start, d.start + d.length - 1)) {
            continue;
        }
        // Nothing near an impulse too large to be crackle (a click or a pop): the model and
        // the scale are disturbed around it, and it is other passes' work.
        bool nearBig = false;
        for (std::int64_t n = std::max(b - 1, round.firstBlock);
             n <= b + 1 && n < round.nextAnalysis && !nearBig;
             ++n) {
            for (const ImpulseSpan& big : round.Block(n).detections) {
                if (big.big && d.start >= big.start - p_.bigGuard &&
                    d.start < big.start + big.length + p_.bigGuard) {
                    nearBig = true;
                    break;
                }
            }
        }
        if (!nearBig) {
            std::fill_n(round.found.begin() + At(d.start), d.length, 1);
        }
    }
    // Detections reach a few samples back into the block before, never further: its spans are
    // final now.
    if (b > 0) {
        CopySpans(round, b - 1);
    }
    if (ended_ && b + 1 == blockCount_) {
        CopySpans(round, b);
    }
    ++round.nextDetection;
}

void CrackleRestorer::Place(std::size_t r)
{
    Round& round = rounds_[r];
    const std::int64_t b = round.nextPlacing;
    const std::int64_t length = KnownLength();
    const int p = p_.order;
    const int nms = p_.neighbourhood;
    const int lmax = p_.maxImpulse;
    for (std::int64_t t = b * p_.block; t < (b + 1) * p_.block; ++t) {
        if (!round.found[At(t)] || round.found[At(t - 1)]) {
            continue;
        }
        std::int64_t end = t;
        while (round.found[At(end)]) {
            ++end;
        }
        // Longer runs are several impulses together: they stay as they are.
        if (end - t <= lmax && t - nms - 2 * p - 2 >= 0 && end + nms + 2 * p + lmax + 2 <= length) {
            PlaceRun(r, b, t, end);
        }
    }
    ++round.nextPlacing;
}

// Chooses again, with this round's model, where the run [r0, r1) lies: its own input samples
// are put back and its neighbours' stay redrawn, and among the spans starting within
// `neighbourhood` of it the one that explains most whitened energy (less the length penalty)
// replaces it.
void CrackleRestorer::PlaceRun(std::size_t r, std::int64_t b, std::int64_t r0, std::int64_t r1)
{
    Round& round = rounds_[r];
    const CrackleBlock& block = round.Block(b);
    const int p = p_.order;
    const int lmax = p_.maxImpulse;
    const std::int64_t lo = r0 - p_.neighbourhood;
    const std::int64_t hi = r0 + p_.neighbourhood + lmax;
    const std::int64_t w0 = lo - 2 * p;
    const std::int64_t w1 = hi + 2 * p;

    // The window with every span in it, this run's too, redrawn jointly from the input (each
    // with p samples of context, the window's own edges taken as they are); then this run's
    // own input samples put back, so that its neighbours' redrawing is not pulled by it.
    const std::int64_t c0 = w0 - p;
    std::vector<double> z(input_.begin() + At(c0), input_.begin() + At(w1 + p));
    std::vector<std::int32_t> unknown;
    for (std::int64_t t = w0; t < w1; ++t) {
        if (round.found[At(t)]) {
            unknown.push_back(static_cast<std::int32_t>(t - c0));
        }
    }
    const bool othersNear = unknown.size() > static_cast<std::size_t>(r1 - r0);
    if (othersNear) {
        std::vector<double> values(unknown.size());
        if (InterpolateLsarWith(z, unknown, block.a, block.ra, values)) {
            for (std::size_t i = 0; i < unknown.size(); ++i) {
                const std::int64_t t = unknown[i] + c0;
                if (t < r0 || t >= r1) {
                    z[unknown[i]] = values[i];
                }
            }
        }
    }
    // c[j - lo] = sum_k a[k] e at frame j + k, so e is needed at frames lo..hi + p - 1.
    std::vector<double> c(static_cast<std::size_t>(hi - lo));
    std::vector<double> e(c.size() + p);
    PredictionError(
        std::span(z).subspan(static_cast<std::size_t>(lo - p - c0), e.size() + p), block.a, e);
    MatchedFilter(e, block.a, c);

    const double sigma = block.Sigma(r0 - b * p_.block);
    const double s2 = sigma * sigma;
    double best = -std::numeric_limits<double>::infinity();
    std::int64_t bestStart = r0;
    std::int64_t bestLength = r1 - r0;
    const int offsets = 2 * p_.neighbourhood + 1;
    for (int L = 1; L <= lmax; ++L) {
        for (int off = 0; off < offsets && off + L <= hi - lo; ++off) {
            bool overlaps = false;
            for (std::int64_t t = lo + off; t < lo + off + L; ++t) {
                overlaps |= round.found[At(t)] && (t < r0 || t >= r1);
            }
            if (overlaps) {
                continue;
            }
            const double q = block.Explained(c.data() + off, L) - p_.lengthPenalty * s2 * (L - 1);
            if (q > best) {
                best = q;
                bestStart = lo + off;
                bestLength = L;
            }
        }
    }
    std::fill(round.spans.begin() + At(r0), round.spans.begin() + At(r1), 0);
    std::fill_n(round.spans.begin() + At(bestStart), bestLength, 1);
}

void CrackleRestorer::Redraw(std::size_t r)
{
    Round& round = rounds_[r];
    const std::int64_t b = round.nextRedraw;
    const std::int64_t end = (b + 1) * p_.block;
    const int p = p_.order;
    std::vector<std::int64_t> group;
    std::int64_t t = std::max(round.clusterCursor, b * p_.block);
    while (t < end) {
        if (!round.spans[At(t)]) {
            ++t;
            continue;
        }
        // Unknowns closer than the order interact through the model and are solved together;
        // a group is closed after a block's length so that memory and delay stay bounded.
        group.assign(1, t);
        std::int64_t v = t + 1;
        while (v <= group.back() + p && v - t <= p_.block) {
            if (round.spans[At(v)]) {
                group.push_back(v);
            }
            ++v;
        }
        const std::int64_t after = group.back() + 1;
        RedrawGroup(r, group);
        t = after;
        round.clusterCursor = after;
    }
    ++round.nextRedraw;
}

void CrackleRestorer::RedrawGroup(std::size_t r, std::vector<std::int64_t>& group)
{
    Round& round = rounds_[r];
    const CrackleBlock& block = round.Block(group.front() / p_.block);
    const int p = p_.order;
    const bool giveBack = r + 1 == rounds_.size() && p_.giveBack > 0.0;
    std::vector<std::int32_t> missing;
    std::vector<double> values;
    std::vector<double> variance;
    for (int pass = 0; pass < kGiveBackPasses; ++pass) {
        const std::int64_t c0 = group.front() - p;
        missing.resize(group.size());
        for (std::size_t i = 0; i < group.size(); ++i) {
            missing[i] = static_cast<std::int32_t>(group[i] - c0);
        }
        values.resize(group.size());
        variance.assign(giveBack ? group.size() : 0, 0.0);
        const std::span<const double> window(round.signal.data() + At(c0),
                                             static_cast<std::size_t>(group.back() + p + 1 - c0));
        if (!InterpolateLsarWith(window, missing, block.a, block.ra, values, variance)) {
            return;
        }
        if (!giveBack || pass + 1 == kGiveBackPasses) {
            break;
        }
        // A run's end sample whose input lies within giveBack posterior deviations of its
        // interpolation was probably not damaged: keep the input there and solve again.
        const std::int64_t g0 = group.front();
        const CrackleBlock& scaleBlock = round.Block(g0 / p_.block);
        const double sigma = scaleBlock.Sigma(g0 - (g0 / p_.block) * p_.block);
        std::vector<std::int64_t> kept;
        for (std::size_t i = 0; i < group.size(); ++i) {
            const bool first = i == 0 || group[i] - group[i - 1] > 1;
            const bool last = i + 1 == group.size() || group[i + 1] - group[i] > 1;
            const double deviation = std::abs(values[i] - input_[At(group[i])]);
            if ((first || last) && deviation < p_.giveBack * sigma * std::sqrt(variance[i])) {
                continue;
            }
            kept.push_back(group[i]);
        }
        if (kept.size() == group.size()) {
            break;
        }
        group.swap(kept);
        if (group.empty()) {
            return;
        }
    }
    // A redraw that moves a sample further than crackle reaches was of a click the model
    // followed in part: the whole group is left to the detection passes, which repair a click
    // better than a half-done redraw of it.
    for (std::size_t i = 0; i < group.size(); ++i) {
        if (std::abs(values[i] - input_[At(group[i])]) > p_.maxAmplitude) {
            return;
        }
    }
    for (std::size_t i = 0; i < group.size(); ++i) {
        round.signal[At(group[i])] = values[i];
    }
}

void CrackleRestorer::DropOld()
{
    const std::int64_t N = p_.block;
    for (Round& round : rounds_) {
        while (!round.blocks.empty() && round.firstBlock < round.nextRedraw - 1) {
            round.blocks.pop_front();
            ++round.firstBlock;
        }
    }
    const std::int64_t keepFrom = std::min(pulled_, (rounds_.back().nextRedraw - 3) * N);
    const std::int64_t drop = keepFrom - base_;
    if (drop < 4 * N) {
        return;
    }
    input_.erase(input_.begin(), input_.begin() + drop);
    for (Round& round : rounds_) {
        round.signal.erase(round.signal.begin(), round.signal.begin() + drop);
        round.found.erase(round.found.begin(), round.found.begin() + drop);
        round.spans.erase(round.spans.begin(), round.spans.begin() + drop);
    }
    base_ = keepFrom;
}

std::int64_t CrackleRestorer::Ready() const
{
    return std::min(pushed_, InputFinal(rounds_.size())) - pulled_;
}

std::size_t CrackleRestorer::Pull(std::span<std::int32_t> out)
{
    const std::int64_t count =
        std::min<std::int64_t>(Ready(), static_cast<std::int64_t>(out.size()));
    const std::vector<double>& result = rounds_.back().signal;
    const double lowest = -static_cast<double>(settings_.fullScale);
    const double highest = settings_.fullScale - 1.0;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t t = pulled_ + i;
        const double source = input_[At(t)];
        const double value = std::clamp(std::round(result[At(t)]), lowest, highest);
        out[i] = static_cast<std::int32_t>(value);
        if (value != source) {
            if (!open_) {
                open_ = true;
                openSpan_.first = t;
            }
            openSpan_.last = t;
        } else if (open_) {
            open_ = false;
            changes_.push_back(openSpan_);
        }
    }
    pulled_ += count;
    if (open_ && ended_ && pulled_ == pushed_) {
        open_ = false;
        changes_.push_back(openSpan_);
    }
    DropOld();
    return static_cast<std::size_t>(count);
}

std::vector<ChangedSpan> CrackleRestorer::TakeChanges()
{
    std::vector<ChangedSpan> taken;
    taken.swap(changes_);
    return taken;
}

} // namespace engine::restoration
