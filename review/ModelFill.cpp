// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/ModelFill.h"

#include "engine/restoration/ArModel.h"
#include "engine/restoration/FillModel.h"
#include "review/ChannelSamples.h"
#include "review/LineRepair.h"

#include <algorithm>
#include <cmath>

namespace review {

namespace {

// Visits the other repairs of span's channel that meet frames first .. end - 1 (indexed from
// 0), each as the part inside: the first repair equal to span is span itself.
template <typename Visit>
void ForEachOther(const Repair& span,
                  const SpanSet& repaired,
                  std::uint64_t first,
                  std::uint64_t end,
                  Visit visit)
{
    bool self = false;
    repaired.ForEachSpanIn(
        first, end - first, [&](std::size_t index, std::uint64_t offset, std::uint64_t length) {
            const Repair& r = repaired.Spans()[index];
            if (r.channel != span.channel) {
                return;
            }
            if (!self && r == span) {
                self = true;
                return;
            }
            visit(offset, length);
        });
}

// The line of StoredLineSamples; where it draws none (a non-finite floating-point end), the
// span's own samples.
std::optional<std::vector<std::int32_t>> LineOf(WavAudio& audio, const Repair& span)
{
    const auto before = span.first == 1 ? std::optional<std::int32_t>(0)
                                        : StoredSample(audio, span.first - 2, span.channel);
    const auto atLast = StoredSample(audio, span.last - 1, span.channel);
    if (!before || !atLast) {
        return std::nullopt;
    }
    auto line = StoredLineSamples(audio.Format().bitsPerSample, *before, *atLast, span.Length());
    if (line.empty()) {
        return ReadChannelSamples(audio, span.first - 1, span.Length(), span.channel);
    }
    return line;
}

// The model fill of a span WhyNoModel has no reason against; an empty vector when the
// interpolation finds no solution, nullopt when the context cannot be read.
std::optional<std::vector<std::int32_t>>
ModelOf(WavAudio& audio, const Repair& span, const SpanSet& repaired)
{
    const int order = ModelOrder(audio.SampleRate());
    const std::uint32_t context = ModelContext(audio.SampleRate());
    const std::uint64_t faulty = span.first - 1u; // the first faulty frame
    const std::uint64_t good = span.last - 1u;    // the first good one after them
    const std::uint64_t lo = faulty > context ? faulty - context : 0;
    const std::uint64_t hi = std::min<std::uint64_t>(audio.FrameCount(), good + context);
    const auto read =
        ReadChannelSamples(audio, lo, static_cast<std::size_t>(hi - lo), span.channel);
    if (!read) {
        return std::nullopt;
    }
    const std::vector<double> x(read->begin(), read->end());
    std::vector<bool> usable(x.size(), true);
    std::fill(usable.begin() + static_cast<std::ptrdiff_t>(faulty - lo),
              usable.begin() + static_cast<std::ptrdiff_t>(good - lo),
              false);
    ForEachOther(span, repaired, lo, hi, [&](std::uint64_t offset, std::uint64_t length) {
        std::fill_n(usable.begin() + static_cast<std::ptrdiff_t>(offset), length, false);
    });
    const std::vector<double> a = engine::restoration::FitBurgMasked(x, usable, order);
    std::vector<std::int32_t> missing;
    for (std::uint64_t f = faulty; f < good; ++f) {
        missing.push_back(static_cast<std::int32_t>(f - lo));
    }
    std::vector<double> values(missing.size());
    if (!engine::restoration::InterpolateLsar(x, missing, a, values)) {
        return std::vector<std::int32_t>{};
    }
    const int bits = audio.Format().bitsPerSample;
    const double lowest = -std::ldexp(1.0, bits - 1);
    const double highest = std::ldexp(1.0, bits - 1) - 1.0;
    std::vector<std::int32_t> filled;
    for (const double v : values) {
        filled.push_back(static_cast<std::int32_t>(std::lround(std::clamp(v, lowest, highest))));
    }
    filled.push_back(read->at(static_cast<std::size_t>(good - lo)));
    return filled;
}

} // namespace

std::optional<NoModel> WhyNoModel(const Repair& span,
                                  const SpanSet& repaired,
                                  std::uint64_t frameCount,
                                  std::uint32_t sampleRate)
{
    const auto order = static_cast<std::uint64_t>(ModelOrder(sampleRate));
    const std::uint64_t faulty = span.first - 1u;
    const std::uint64_t good = span.last - 1u;
    if (faulty < order) {
        return NoModel::AtStart;
    }
    if (good + order > frameCount) {
        return NoModel::AtEnd;
    }
    bool near = false;
    ForEachOther(span, repaired, faulty - order, good + order, [&](std::uint64_t, std::uint64_t) {
        near = true;
    });
    return near ? std::optional(NoModel::NearRepair) : std::nullopt;
}

std::optional<std::vector<std::int32_t>>
FilledSamples(WavAudio& audio, const Repair& span, const SpanSet& repaired)
{
    if (span.first < 1 || span.last < span.first || span.last > audio.FrameCount() ||
        span.channel < 1 || span.channel > audio.Format().channels) {
        return std::nullopt;
    }
    // A span of one frame has no faulty frame: the line leaves it as it is too. The model is of
    // integer samples: floating-point ones get the line.
    if (span.fill == Fill::Model && span.Length() > 1 && audio.Format().bitsPerSample != 32 &&
        !WhyNoModel(span, repaired, audio.FrameCount(), audio.SampleRate())) {
        auto model = ModelOf(audio, span, repaired);
        if (!model || !model->empty()) {
            return model;
        }
    }
    return LineOf(audio, span);
}

} // namespace review
