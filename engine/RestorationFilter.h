// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/FormatMessage.h"
#include "engine/Messages.h"
#include "engine/PassRun.h"
#include "engine/RepairObserver.h"
#include "engine/SampleCoding.h"
#include "wave/FormatChunk.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace engine {

// A model-based restorer of interleaved integer frames (restoration::CrackleFrames,
// restoration::ThumpChannels) as a filter for PassRun. The restorer's frames are compared with
// the input's as they come out: every run of changed samples is told to the observer, and
// counted as a pop of its channel, before the frames it changed are handed out, so the repairs
// told are exactly the samples that differ, whatever the restorer reports of itself. Memory is
// what the restorer holds back plus one block.
template <typename Restorer> class RestorationFilter
{
public:
    static constexpr std::uint32_t kBlockFrames = 4096;

    // The restorer is made in place from args, for the frames of layout that the input promises;
    // repairs are tagged pass.
    template <typename... Args>
    RestorationFilter(wave::SampleLayout layout,
                      std::uint32_t promised,
                      RepairObserver* repairs,
                      int pass,
                      Args&&... args)
        : restorer_(std::forward<Args>(args)...)
        , promised_(promised)
        , channels_(layout.channels)
        , sampleBytes_(layout.bytesPerSample)
        , frameBytes_(layout.FrameBytes())
        , repairs_(repairs)
        , pass_(pass)
    {}

    std::uint32_t BlockFrames() const { return kBlockFrames; }

    std::uint8_t* Room(std::uint32_t frames)
    {
        asked_ = frames;
        room_.resize(std::size_t{frames} * frameBytes_);
        return room_.data();
    }

    void Add(std::uint32_t frames)
    {
        const std::size_t first = source_.size();
        source_.resize(first + std::size_t{frames} * channels_);
        for (std::size_t i = 0; i < std::size_t{frames} * channels_; ++i) {
            source_[first + i] = ReadSample(room_.data() + i * sampleBytes_, sampleBytes_);
        }
        restorer_.Push(std::span<const std::int32_t>(source_).subspan(first));
        added_ += frames;
        // At the input's end the restorer finishes here, so that the repairs among the frames it
        // held back are counted before the pass's last posting.
        if (added_ == promised_ || frames < asked_) {
            Finish();
        }
        PullReady();
    }

    // The frames pulled so far but those from the start of a run of changes not yet ended.
    std::span<const std::uint8_t> TakeFinished()
    {
        std::int64_t end = pulled_;
        for (const std::int64_t start : runStart_) {
            end = start >= 0 ? std::min(end, start) : end;
        }
        return HandOut(end);
    }

    std::span<const std::uint8_t> TakeRest()
    {
        if (!finished_) {
            Finish();
            PullReady();
        }
        for (unsigned c = 0; c < channels_; ++c) {
            EndRun(c, pulled_);
        }
        return HandOut(pulled_);
    }

    std::uint32_t FramesAdded() const { return static_cast<std::uint32_t>(added_); }

    std::uint32_t LeftPops() const { return pops_[0]; }

    // 0 for a mono file.
    std::uint32_t RightPops() const { return pops_[1]; }

private:
    void Finish()
    {
        restorer_.Finish();
        finished_ = true;
    }

    void PullReady()
    {
        for (;;) {
            const std::size_t held = restored_.size();
            restored_.resize(held + std::size_t{kBlockFrames} * channels_);
            const std::size_t got =
                restorer_.Pull(std::span<std::int32_t>(restored_).subspan(held));
            restored_.resize(held + got * channels_);
            if (got == 0) {
                break;
            }
            FindChanges(pulled_, pulled_ + static_cast<std::int64_t>(got));
            pulled_ += static_cast<std::int64_t>(got);
        }
        // The restorer keeps its own record of what it changed until it is taken; this filter
        // has found the same by comparing, so the record is only let go of.
        restorer_.TakeRepairs();
    }

    // Frames first..end - 1, just pulled, against the input.
    void FindChanges(std::int64_t first, std::int64_t end)
    {
        for (std::int64_t f = first; f < end; ++f) {
            const std::size_t at = static_cast<std::size_t>(f - handedOut_) * channels_;
            for (unsigned c = 0; c < channels_; ++c) {
                const bool changed = restored_[at + c] != source_[at + c];
                if (changed && runStart_[c] < 0) {
                    runStart_[c] = f;
                } else if (!changed) {
                    EndRun(c, f);
                }
            }
        }
    }

    // The open run of channel c, if any, ends before frame end.
    void EndRun(unsigned c, std::int64_t end)
    {
        if (runStart_[c] < 0) {
            return;
        }
        ++pops_[c];
        if (repairs_ != nullptr) {
            repairs_->Repaired(pass_,
                               static_cast<int>(c) + 1,
                               static_cast<std::uint32_t>(runStart_[c] + 1),
                               static_cast<std::uint32_t>(end));
        }
        runStart_[c] = -1;
    }

    // Frames handedOut_..end - 1 as on file; valid until the next Room.
    std::span<const std::uint8_t> HandOut(std::int64_t end)
    {
        const auto samples = static_cast<std::size_t>(end - handedOut_) * channels_;
        out_.resize(samples * sampleBytes_);
        for (std::size_t i = 0; i < samples; ++i) {
            WriteSample(out_.data() + i * sampleBytes_, sampleBytes_, restored_[i]);
        }
        source_.erase(source_.begin(), source_.begin() + static_cast<std::ptrdiff_t>(samples));
        restored_.erase(restored_.begin(),
                        restored_.begin() + static_cast<std::ptrdiff_t>(samples));
        handedOut_ = end;
        return out_;
    }

    Restorer restorer_;
    const std::uint32_t promised_;
    const unsigned channels_;
    const unsigned sampleBytes_;
    const unsigned frameBytes_;
    RepairObserver* repairs_;
    const int pass_;
    std::vector<std::uint8_t> room_;
    std::uint32_t asked_ = 0; // frames the room was last made for
    bool finished_ = false;
    std::vector<std::uint8_t> out_;
    // Interleaved samples from frame handedOut_ on: as read up to frame added_ - 1, and as
    // restored up to frame pulled_ - 1 (counted from 0).
    std::vector<std::int32_t> source_;
    std::vector<std::int32_t> restored_;
    std::int64_t added_ = 0;
    std::int64_t pulled_ = 0;
    std::int64_t handedOut_ = 0;
    std::array<std::int64_t, 2> runStart_{-1, -1}; // of the run of changes open in each channel
    std::array<std::uint32_t, 2> pops_{};
};

// The rest of a restoration pass once run has opened its files: the filter made with its
// restorer from args, every frame streamed through it, the files closed.
template <typename Restorer, typename... Args>
PassResult StreamRestoration(PassRun& run, const PassContext& context, Args&&... args)
{
    // The restorers' models work on integers.
    if (run.Layout().floatingPoint) {
        context.host.ShowFailure(FormatMessage(messages::kRestorationNeedsPcm, context.inputPath));
        return PassResult::Failed;
    }
    std::unique_ptr<RestorationFilter<Restorer>> filter;
    try {
        filter = std::make_unique<RestorationFilter<Restorer>>(run.Layout(),
                                                               run.FramesPromised(),
                                                               run.Repairs(),
                                                               context.number,
                                                               std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        context.host.ShowFailure(messages::kNoMemory);
        return PassResult::Failed;
    }
    const bool outputStarted = run.StartOutput();
    const LoopEnd end = run.Stream(*filter, outputStarted);
    filter.reset();
    return run.Finish(end);
}

} // namespace engine
