// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/restoration/InterleavedChannels.h"

#include <cstdint>
#include <span>
#include <vector>

namespace engine::restoration {

// Frames first .. end - 1 (from 0) of one channel, whose samples are not the music's.
struct FaultySpan
{
    std::int64_t first = 0;
    std::int64_t end = 0;

    bool operator==(const FaultySpan&) const = default;
};

// The spans sorted, with those that overlap or touch joined and empty ones left out.
std::vector<FaultySpan> JoinedSpans(std::vector<FaultySpan> spans);

struct SpanFillSettings
{
    std::uint32_t sampleRate = 44100;
    // Samples lie in [-fullScale, fullScale - 1]: 32768 for 16-bit, 8388608 for 24-bit.
    std::int32_t fullScale = 32768;
};

// Redraws the faulty spans of one channel, streamed through it, from the music around them:
// spans closer than the model's order are solved together, and each group's samples take the
// values that an AR model (ModelOrder, fitted by Burg's method on up to ModelContext frames
// either side, every faulty span left out) predicts best from both sides, rounded and clamped to
// the samples' range. A group without the order's frames before and after it inside the channel,
// or whose interpolation finds no solution, keeps its samples; so does every sample outside the
// spans. The result is the same however the samples are pushed.
class SpanFiller
{
public:
    SpanFiller(const SpanFillSettings& settings, std::vector<FaultySpan> spans);

    void Push(std::span<const std::int32_t> samples);

    // No more samples will come.
    void Finish();

    // Samples final and not yet pulled.
    std::int64_t Ready() const;

    // Moves up to out.size() final samples to out; returns how many.
    std::size_t Pull(std::span<std::int32_t> out);

private:
    // The spans [from, to) to solve together, starting at from.
    std::size_t GroupEnd(std::size_t from) const;
    void SolveGroups();
    void Solve(std::size_t from, std::size_t to);
    double At(std::int64_t frame) const;

    std::vector<FaultySpan> spans_;
    int order_;
    std::int64_t context_;
    double lowest_;
    double highest_;
    std::size_t next_ = 0; // the first span not yet solved
    // Samples from frame base_ on: as pushed, with the groups solved so far redrawn.
    std::vector<std::int32_t> held_;
    std::int64_t base_ = 0;
    std::int64_t pushed_ = 0;
    std::int64_t pulled_ = 0;
    bool ended_ = false;
};

// A SpanFiller per channel of interleaved frames, each with its channel's spans.
class SpanFillFrames : public InterleavedChannels<SpanFiller>
{
public:
    // spans[c]: the faulty spans of channel c; one entry per channel.
    SpanFillFrames(const SpanFillSettings& settings, std::vector<std::vector<FaultySpan>> spans);

    // What the restorers of the other passes report of their changes; this one keeps no record,
    // since the spans it is given already name every frame it may change.
    void TakeRepairs() {}
};

} // namespace engine::restoration
