// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "review/Repair.h"
#include "review/SpanSet.h"
#include "review/TakeBack.h"
#include "review/WavAudio.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace review {

// A span redrawn as a pass redraws a pop: frames first .. last of one channel become the
// straight line from the sample before first (0 before the recording's first frame) to the
// sample at last, in the pass's integer steps. With n = last - first + 1 and step = (sample at
// last - sample before) / n, truncated toward zero, frame first - 1 + j becomes before + j * step
// (j = 1 .. n). So a span names the faulty frames and then the first good one after them, as a
// job's own labels do, and a job's labels redraw what the job redrew.
std::vector<std::int32_t>
LineSamples(std::int32_t before, std::int32_t atLast, std::uint32_t frames);

// The same span of 32-bit floating-point samples, given and returned as their bits: the line
// computed as the filter pass draws it, before + (atLast - before) × j / n in double precision,
// rounded to single. Empty where either end is NaN or infinite: no line is drawn from those, and
// the span keeps its samples.
std::vector<std::int32_t>
FloatLineSamples(std::int32_t before, std::int32_t atLast, std::uint32_t frames);

// The line of a span in the samples of a file of that many bits (32: floating point).
std::vector<std::int32_t> StoredLineSamples(unsigned bitsPerSample,
                                            std::int32_t before,
                                            std::int32_t atLast,
                                            std::uint32_t frames);

// The stored sample of a channel (from 1) at a frame (indexed from 0), the bits of a
// floating-point one; nullopt on a read failure.
std::optional<std::int32_t> StoredSample(WavAudio& audio, std::uint64_t frame, int channel);

// The samples each span would be redrawn with (by its fill, see FilledSamples), from the file at
// path as it stands, stored as the file stores them; repaired holds every repair of the file,
// which a model fill leaves out of its fit. nullopt when it cannot be read or a span lies
// outside it.
std::optional<std::vector<SpanSamples>>
RedrawnSamples(const std::string& path, const std::vector<Repair>& spans, const SpanSet& repaired);

enum class RedrawResult
{
    Written,
    SourceUnreadable,
    SpanOutside,    // a span reaches past the last frame
    ChannelMissing, // a span is of a channel the file does not have
    TargetRefused,  // the target is read-only, or not this process's to replace
    WriteFailed,
};

// Writes targetPath as a byte-for-byte copy of the source with the spans redrawn, through the
// safe save a job's target is written with: targetPath names what stood there until the new
// file stands whole, and on any failure it is left as it was and nothing is left beside it.
// Spans are redrawn from the source's samples, each on its own by its fill, a model fill
// leaving all the others out of its fit.
RedrawResult RedrawSpans(const std::string& sourcePath,
                         const std::string& targetPath,
                         std::vector<Repair> spans);

} // namespace review
