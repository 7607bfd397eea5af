// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/restoration/CrackleRestorer.h"
#include "engine/restoration/CrackleSettings.h"

#include <cstdint>
#include <span>
#include <vector>

namespace engine::restoration {

// Samples the restorer changed: frames first..last (from 0, inclusive) of channel `channel`
// (from 0).
struct CrackleRepair
{
    int channel = 0;
    std::int64_t first = 0;
    std::int64_t last = 0;

    bool operator==(const CrackleRepair&) const = default;
};

// The crackle restorer for interleaved frames: one CrackleRestorer per channel, each on its own
// channel's samples only, so the result is the same as restoring every channel apart (and the
// same whether the channels run on one thread or several). Every channel's restorer holds back
// the same number of frames, so frames come out whole. Called from one thread at a time.
class CrackleFrames
{
public:
    // channels >= 1; the settings apply to every channel. With `parallel`, pushing and finishing
    // run each channel beyond the first on a thread of its own while the caller runs the first:
    // worth it for pushes of a few thousand frames or more.
    CrackleFrames(int channels, const CrackleSettings& settings, bool parallel = false);

    // Appends whole interleaved frames (interleaved.size() a multiple of the channel count).
    void Push(std::span<const std::int32_t> interleaved);

    // No more frames will come.
    void Finish();

    // Frames finished and not yet pulled.
    std::int64_t Ready() const;

    // Moves up to interleaved.size() / channels finished frames to interleaved; returns how many
    // frames.
    std::size_t Pull(std::span<std::int32_t> interleaved);

    // The repairs completed by the pulls so far and not yet taken, ordered by first frame and
    // then channel.
    std::vector<CrackleRepair> TakeRepairs();

private:
    // Runs work(c) for every channel, on threads when parallel_.
    template <typename Work> void ForEachChannel(Work work);

    std::vector<CrackleRestorer> channels_;
    std::vector<std::vector<std::int32_t>> scratch_; // one channel's samples, per channel
    bool parallel_ = false;
};

} // namespace engine::restoration
