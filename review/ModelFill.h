// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/restoration/FillModel.h"
#include "review/Repair.h"
#include "review/SpanSet.h"
#include "review/WavAudio.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace review {

// The model fill of a span: its faulty frames, first .. last - 1 (frame last being the first
// good one, as a line repair's span names it), take the values that an AR model of the audio
// around them predicts best from both sides (least-squares AR interpolation), rounded and
// clamped to the samples' range; frame last keeps its own. The model, of ModelOrder, is fitted
// by Burg's method on up to ModelContext frames each side, leaving out the span and every other
// repair of the channel, whose samples are not the music's.

using engine::restoration::ModelContext;
using engine::restoration::ModelOrder;

// Why the model cannot redraw a span, and the line is drawn instead: it needs ModelOrder frames
// each side, inside the file and outside every other repair of the channel.
enum class NoModel
{
    AtStart,
    AtEnd,
    NearRepair,
};

// repaired holds the file's repairs, span among them or not (one equal to it is taken as itself).
std::optional<NoModel> WhyNoModel(const Repair& span,
                                  const SpanSet& repaired,
                                  std::uint64_t frameCount,
                                  std::uint32_t sampleRate);

// The values frames first .. last of span's channel are redrawn with from audio as it stands,
// as span.fill says: the model fill, or the straight line of StoredLineSamples where the fill is
// the line, WhyNoModel gives a reason or the samples are floating-point ones. nullopt when the
// samples cannot be read or the span lies outside the file. The same input gives the same values on
// every run and machine.
std::optional<std::vector<std::int32_t>>
FilledSamples(WavAudio& audio, const Repair& span, const SpanSet& repaired);

} // namespace review
