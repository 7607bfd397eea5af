// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/restoration/CrackleBlock.h"
#include "engine/restoration/CrackleSettings.h"

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace engine::restoration {

// A run of samples the restorer changed: frames first..last of its channel (from 0, inclusive).
// Every sample in it differs from the input and every sample outside all runs is the input's.
struct ChangedSpan
{
    std::int64_t first = 0;
    std::int64_t last = 0;

    bool operator==(const ChangedSpan&) const = default;
};

// Removes crackle (impulses of one to a few samples) from one channel as it streams through.
// In blocks of `block` samples, a few rounds each: an AR model fitted by Burg's method on the
// block and a margin either side, from the second round on to the signal repaired so far; a
// likelihood-ratio test for an impulse on the model's matched-filter prediction error, against a
// robust scale with floors that protect transients and near-silence; guards that leave alone
// impulses too large for crackle, their surroundings and clipped peaks; every detected run placed
// again with the refitted model; all of them redrawn by joint least-squares AR interpolation from
// the input, and in the last round the ends of a run given back where they agree with the
// interpolation. Samples are pulled in order about 18 blocks after they were pushed; memory
// stays bounded whatever the length. The output depends only on the samples and the settings,
// not on how they were split between pushes and pulls. One thread at a time.
class CrackleRestorer
{
public:
    explicit CrackleRestorer(const CrackleSettings& settings);

    // Appends samples in [-fullScale, fullScale - 1]; not after Finish().
    void Push(std::span<const std::int32_t> samples);

    // No more samples will come: all of them become ready.
    void Finish();

    // Samples finished and not yet pulled.
    std::int64_t Ready() const;

    // Moves up to out.size() finished samples, oldest first, to out; returns how many.
    std::size_t Pull(std::span<std::int32_t> out);

    // The runs of changed samples completed by the pulls so far and not yet taken, in frame
    // order. A run is complete once the unchanged sample after it (or the end) has been pulled.
    std::vector<ChangedSpan> TakeChanges();

private:
    struct Round
    {
        // The next block each step will take: analysis, detection, placing, redrawing.
        std::int64_t nextAnalysis = 0;
        std::int64_t nextDetection = 0;
        std::int64_t nextPlacing = 0;
        std::int64_t nextRedraw = 0;
        std::int64_t clusterCursor = 0;  // first frame no redrawn group has considered yet
        std::deque<CrackleBlock> blocks; // analyses of blocks firstBlock..nextAnalysis - 1
        std::int64_t firstBlock = 0;
        std::vector<double> signal;      // this round's output
        std::vector<std::uint8_t> found; // the last round's spans and this round's detections
        std::vector<std::uint8_t> spans; // the same after placing: the samples redrawn

        const CrackleBlock& Block(std::int64_t b) const { return blocks[b - firstBlock]; }
    };

    void Advance();
    bool Step(std::size_t r);
    std::int64_t InputFinal(std::size_t r) const;
    bool Through(std::int64_t next, std::int64_t b) const;
    std::int64_t KnownLength() const;
    void Analyse(std::size_t r);
    void Detect(std::size_t r);
    void Place(std::size_t r);
    void PlaceRun(std::size_t r, std::int64_t b, std::int64_t r0, std::int64_t r1);
    void Redraw(std::size_t r);
    void RedrawGroup(std::size_t r, std::vector<std::int64_t>& group);
    bool NearClip(std::int64_t first, std::int64_t last) const;
    void CopySpans(Round& round, std::int64_t b);
    void Append(std::size_t count, const std::int32_t* samples);
    void DropOld();

    std::size_t At(std::int64_t frame) const { return static_cast<std::size_t>(frame - base_); }

    CrackleSettings settings_;
    CrackleParameters p_;
    CrackleAnalyser analyser_;
    std::vector<Round> rounds_;
    std::int64_t base_ = 0; // frame of element 0 of every array
    std::vector<double> input_;
    std::int64_t pushed_ = 0;
    bool ended_ = false;
    std::int64_t blockCount_ = 0; // once ended
    std::int64_t pulled_ = 0;
    bool open_ = false;
    ChangedSpan openSpan_;
    std::vector<ChangedSpan> changes_;
};

} // namespace engine::restoration
