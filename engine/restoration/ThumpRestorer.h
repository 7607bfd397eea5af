// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/restoration/ThumpJointFit.h"
#include "engine/restoration/ThumpLongModel.h"
#include "engine/restoration/ThumpOnsets.h"
#include "engine/restoration/ThumpSettings.h"

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace engine::restoration {

// Samples first..last (counted from 0 in the channel, inclusive) differ from the source.
struct ThumpSpan
{
    std::int64_t first;
    std::int64_t last;

    friend bool operator==(const ThumpSpan&, const ThumpSpan&) = default;
};

// Removes thumps from one channel as it streams through: source samples are pushed, finished
// samples pulled in the same order. Each onset candidate waits until settings.LookAhead()
// samples past it have arrived, is judged on the music before it (as repaired so far) and
// after it, and, when the joint fit confirms a thump, has its body subtracted and its onset
// redrawn by the music's model. Nothing else is changed: every other sample comes out as it
// went in, bit for bit, and the spans reported are exactly the samples that differ. Memory is
// bounded by the settings' history and look-ahead (plus whatever the caller pushes between
// pulls). The same input gives the same output on every run and build.
class ThumpRestorer
{
public:
    // fullScale: the magnitude of the most negative sample (32768 for 16-bit, 8388608 for
    // 24-bit, at most 2^24); output is clamped to [−fullScale, fullScale − 1].
    ThumpRestorer(const ThumpSettings& settings, std::int32_t fullScale);

    // The next source samples, each within [−fullScale, fullScale − 1].
    void Push(std::span<const std::int32_t> samples);
    // The source has ended: every sample still held becomes finished (candidates too close to
    // the end to be judged are left alone).
    void Finish();

    // Finished samples not yet pulled whose changes have all been reported: a run of changed
    // samples is held back until it ends, so that whoever writes the samples out can be told of
    // every span before its samples reach them.
    std::size_t Ready() const;

    // Moves up to out.size() of the samples Ready() counts to out; returns how many.
    std::size_t Pull(std::span<std::int32_t> out);

    // The spans of changed samples found since the last call, in order; a span is reported once
    // its last sample and the one after it are finished (or at Finish).
    std::vector<ThumpSpan> TakeSpans();

    // Thumps removed so far.
    std::uint32_t Thumps() const { return thumps_; }

    // Candidates that went through the whole fit so far: what the restorer's cost follows.
    std::uint32_t Fitted() const { return fitted_; }

private:
    void Take(std::span<const std::int32_t> samples);
    void Judge(std::int64_t onset);
    void Release(std::int64_t end);

    std::size_t At(std::int64_t n) const { return static_cast<std::size_t>(n - base_); }

    ThumpSettings settings_;
    std::int32_t fullScale_;
    double toUnits_;   // source scale to 16-bit units, in which the constants were measured
    double fromUnits_; // and back
    double pruneStep_; // an onset step (units) at or below this can never be confirmed
    ThumpOnsets onsets_;
    ThumpLongModel model_;
    ThumpJointFit joint_;

    std::vector<std::int32_t> source_; // samples base_ .. received_ − 1
    std::vector<double> working_;      // the same, as repaired so far, in units
    std::vector<std::uint8_t> touched_;
    std::int64_t base_ = 0;
    std::int64_t received_ = 0;
    std::int64_t released_ = 0; // samples before this are finished
    std::deque<std::int64_t> candidates_;
    std::int64_t skipBefore_ = 0; // candidates before this are part of an onset already judged

    std::vector<std::int32_t> ready_;
    std::size_t readPosition_ = 0;
    std::int64_t pulled_ = 0; // the sample at ready_[readPosition_]
    std::vector<ThumpSpan> spans_;
    std::int64_t runStart_ = -1;
    std::uint32_t thumps_ = 0;
    std::uint32_t fitted_ = 0;
};

} // namespace engine::restoration
