// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/SpanFill.h"

#include "engine/restoration/ArModel.h"
#include "engine/restoration/FillModel.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine::restoration {

namespace {

// A group reaches over at most this many contexts, so that what is held back stays bounded
// however the repairs crowd; a group cut short keeps its lines.
constexpr std::int64_t kMostContextsPerGroup = 4;

} // namespace

// Redraws the faulty spans of one channel while its samples stream through. Push appends to held_
// and solves each group of spans whose following context has arrived; Ready and Pull hand out only
// what lies before the next unsolved span, and Pull drops what no later fit needs. Finish solves
// the rest with whatever context there is, so no Push may follow it. Grouping, release and
// dropping all rely on spans_ being sorted, disjoint and non-empty, which JoinedSpans ensures.
std::vector<FaultySpan> JoinedSpans(std::vector<FaultySpan> spans)
{
    std::sort(spans.begin(), spans.end(), [](const FaultySpan& a, const FaultySpan& b) {
        return a.first < b.first || (a.first == b.first && a.end < b.end);
    });
    std::vector<FaultySpan> joined;
    for (const FaultySpan& s : spans) {
        if (s.end <= s.first) {
            continue;
        }
        // Touching counts as overlap: [10, 20) and [20, 25) become [10, 25). The max keeps the
        // longer end when the next span lies inside: [10, 30) then [12, 15) stays [10, 30).
        if (!joined.empty() && s.first <= joined.back().end) {
            joined.back().end = std::max(joined.back().end, s.end);
        } else {
            joined.push_back(s);
        }
    }
    return joined;
}

SpanFiller::SpanFiller(const SpanFillSettings& settings, std::vector<FaultySpan> spans)
    : spans_(JoinedSpans(std::move(spans)))
    , order_(ModelOrder(settings.sampleRate))
    , context_(ModelContext(settings.sampleRate))
    , lowest_(-static_cast<double>(settings.fullScale))
    , highest_(settings.fullScale - 1.0)
{}

void SpanFiller::Push(std::span<const std::int32_t> samples)
{
    assert(!ended_);
    held_.insert(held_.end(), samples.begin(), samples.end());
    pushed_ += static_cast<std::int64_t>(samples.size());
    SolveGroups();
}

void SpanFiller::Finish()
{
    ended_ = true;
    SolveGroups();
}

std::int64_t SpanFiller::Ready() const
{
    // Nothing from the next unsolved span on is final, even if pushed, since Solve may still
    // rewrite it.
    const std::int64_t final =
        next_ < spans_.size() ? std::min(pushed_, spans_[next_].first) : pushed_;
    return std::max<std::int64_t>(final - pulled_, 0);
}

std::size_t SpanFiller::Pull(std::span<std::int32_t> out)
{
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(Ready(), std::ssize(out)));
    const auto from = held_.begin() + (pulled_ - base_);
    std::copy(from, from + static_cast<std::ptrdiff_t>(count), out.begin());
    pulled_ += static_cast<std::int64_t>(count);
    // What the next group's model is fitted on stays; the rest goes once it is pulled.
    const std::int64_t needed =
        next_ < spans_.size() ? std::min(pulled_, spans_[next_].first - context_) : pulled_;
    // Negative while the next span starts less than context_ frames into the channel: with first
    // 100, context_ 1024 and base_ 0 it is -924, and nothing goes.
    const std::int64_t drop = needed - base_;
    // Erasing moves all that remains to the front, so it waits until at least half can go; each
    // erase then moves no more samples than it drops.
    if (drop > 0 && drop >= std::ssize(held_) / 2) {
        held_.erase(held_.begin(), held_.begin() + drop);
        base_ = needed;
    }
    return count;
}

std::size_t SpanFiller::GroupEnd(std::size_t from) const
{
    const std::int64_t reach = kMostContextsPerGroup * context_;
    std::size_t to = from + 1;
    // With order 48 and context 1024, [100, 110) and [150, 160) group, as 40 good frames are too
    // few to stand between two solves; a gap of exactly 48 separates them. Only the spans decide,
    // never how the samples were pushed.
    while (to < spans_.size() && spans_[to].first - spans_[to - 1].end < order_ &&
           spans_[to].end - spans_[from].first <= reach) {
        ++to;
    }
    return to;
}

void SpanFiller::SolveGroups()
{
    while (next_ < spans_.size()) {
        const std::size_t to = GroupEnd(next_);
        // Waiting for the full context after the group gives the fit the same window however the
        // pushes are cut; only Finish lets a shorter one through.
        if (!ended_ && pushed_ < spans_[to - 1].end + context_) {
            return;
        }
        Solve(next_, to);
        // Moves on even if Solve changed nothing, as this is what releases the group's samples to
        // Ready.
        next_ = to;
    }
}

double SpanFiller::At(std::int64_t frame) const
{
    // Holds only for frames from base_ up to pushed_. Solve's window starts no earlier than first
    // - context_, which Pull keeps until the group is solved.
    return held_[static_cast<std::size_t>(frame - base_)];
}

void SpanFiller::Solve(std::size_t from, std::size_t to)
{
    const std::int64_t first = spans_[from].first;
    const std::int64_t end = spans_[to - 1].end;
    const std::int64_t lo = std::max<std::int64_t>(0, first - context_);
    const std::int64_t hi = std::min(pushed_, end + context_);
    // The interpolation needs the order's frames either side, inside the channel and free of
    // other spans; and a gap longer than the context the model is fitted on is past predicting.
    std::int64_t faulty = 0;
    for (std::size_t s = from; s < to; ++s) {
        faulty += spans_[s].end - spans_[s].first;
    }
    // A group cut short by GroupEnd's reach has its neighbour closer than the order, so this fails
    // for the group after the cut and clearAfter for the one before it.
    const bool clearBefore = from == 0 || spans_[from - 1].end <= first - order_;
    const bool clearAfter = to == spans_.size() || spans_[to].first >= end + order_;
    // After Finish a span may run past the last sample; hi - end is then negative and the group is
    // left alone.
    if (first - lo < order_ || hi - end < order_ || faulty > context_ || !clearBefore ||
        !clearAfter) {
        return;
    }
    std::vector<double> x(static_cast<std::size_t>(hi - lo));
    for (std::int64_t f = lo; f < hi; ++f) {
        x[static_cast<std::size_t>(f - lo)] = At(f);
    }
    // Every faulty frame in the window is left out of the fit, this group's and its neighbours'.
    std::vector<bool> usable(x.size(), true);
    std::size_t s = from;
    while (s > 0 && spans_[s - 1].end > lo) {
        --s;
    }
    for (; s < spans_.size() && spans_[s].first < hi; ++s) {
        for (std::int64_t f = std::max(spans_[s].first, lo); f < std::min(spans_[s].end, hi); ++f) {
            usable[static_cast<std::size_t>(f - lo)] = false;
        }
    }
    std::vector<std::int32_t> missing;
    for (std::size_t g = from; g < to; ++g) {
        for (std::int64_t f = spans_[g].first; f < spans_[g].end; ++f) {
            missing.push_back(static_cast<std::int32_t>(f - lo));
        }
    }
    const std::vector<double> a = FitBurgMasked(x, usable, order_);
    std::vector<double> values(missing.size());
    if (!InterpolateLsar(x, missing, a, values)) {
        return;
    }
    for (std::size_t i = 0; i < missing.size(); ++i) {
        // The bounds are whole numbers, so rounding after the clamp cannot leave the range.
        const double v = std::clamp(values[i], lowest_, highest_);
        held_[static_cast<std::size_t>(lo + missing[i] - base_)] =
            static_cast<std::int32_t>(std::lround(v));
    }
}

namespace {

// The channel count is the number of span lists, so a channel without faults still needs an empty
// list.
std::vector<SpanFiller> Fillers(const SpanFillSettings& settings,
                                std::vector<std::vector<FaultySpan>> spans)
{
    std::vector<SpanFiller> fillers;
    fillers.reserve(spans.size());
    for (std::vector<FaultySpan>& channel : spans) {
        fillers.emplace_back(settings, std::move(channel));
    }
    return fillers;
}

} // namespace

SpanFillFrames::SpanFillFrames(const SpanFillSettings& settings,
                               std::vector<std::vector<FaultySpan>> spans)
    : InterleavedChannels(Fillers(settings, std::move(spans)), false)
{}

} // namespace engine::restoration
