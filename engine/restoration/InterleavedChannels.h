// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <span>
#include <thread>
#include <utility>
#include <vector>

namespace engine::restoration {

// One restorer per channel of interleaved frames, each given only its own channel's samples, so
// the result is that of restoring every channel apart, whether or not the channels run on threads
// of their own. A Channel has Push(span of samples), Finish(), Ready() (samples final and not yet
// pulled) and Pull(span) (returns how many it moved). Frames come out whole. Called from one
// thread at a time.
template <typename Channel> class InterleavedChannels
{
public:
    // Below this many frames a push is not worth a thread's start.
    static constexpr std::size_t kParallelFrames = 1024;

    // With `parallel`, a push of kParallelFrames or more, and the finish, run each channel beyond
    // the first on a thread of its own while the caller runs the first.
    InterleavedChannels(std::vector<Channel> channels, bool parallel)
        : channels_(std::move(channels))
        , scratch_(channels_.size())
        , parallel_(parallel && channels_.size() > 1)
    {
        assert(!channels_.empty());
    }

    // Appends whole interleaved frames (interleaved.size() a multiple of the channel count).
    void Push(std::span<const std::int32_t> interleaved)
    {
        const std::size_t n = channels_.size();
        assert(interleaved.size() % n == 0);
        const std::size_t frames = interleaved.size() / n;
        ForEachChannel(frames >= kParallelFrames, [&](std::size_t c) {
            std::vector<std::int32_t>& samples = scratch_[c];
            samples.resize(frames);
            for (std::size_t f = 0; f < frames; ++f) {
                samples[f] = interleaved[f * n + c];
            }
            channels_[c].Push(samples);
        });
    }

    // No more frames will come.
    void Finish()
    {
        ForEachChannel(true, [&](std::size_t c) { channels_[c].Finish(); });
    }

    // Frames final in every channel and not yet pulled.
    std::int64_t Ready() const
    {
        std::int64_t ready = static_cast<std::int64_t>(channels_.front().Ready());
        for (const Channel& channel : channels_) {
            ready = std::min(ready, static_cast<std::int64_t>(channel.Ready()));
        }
        return ready;
    }

    // Moves up to interleaved.size() / channels final frames to interleaved; returns how many
    // frames.
    std::size_t Pull(std::span<std::int32_t> interleaved)
    {
        const std::size_t n = channels_.size();
        const auto frames = static_cast<std::size_t>(
            std::min(static_cast<std::int64_t>(interleaved.size() / n), Ready()));
        std::vector<std::int32_t>& samples = scratch_.front();
        samples.resize(frames);
        for (std::size_t c = 0; c < n; ++c) {
            channels_[c].Pull(samples);
            for (std::size_t f = 0; f < frames; ++f) {
                interleaved[f * n + c] = samples[f];
            }
        }
        return frames;
    }

    std::size_t Count() const { return channels_.size(); }

    Channel& operator[](std::size_t c) { return channels_[c]; }

    const Channel& operator[](std::size_t c) const { return channels_[c]; }

private:
    // Runs work(c) for every channel, on threads when parallel_ and worth it.
    template <typename Work> void ForEachChannel(bool worthIt, Work work)
    {
        if (!parallel_ || !worthIt) {
            for (std::size_t c = 0; c < channels_.size(); ++c) {
                work(c);
            }
            return;
        }
        // The channels share nothing, so the threads need no lock; the caller waits for them all
        // before it returns, as the restorers are the caller's again after.
        std::vector<std::thread> threads;
        for (std::size_t c = 1; c < channels_.size(); ++c) {
            threads.emplace_back(work, c);
        }
        work(0);
        for (std::thread& thread : threads) {
            thread.join();
        }
    }

    std::vector<Channel> channels_;
    std::vector<std::vector<std::int32_t>> scratch_; // one channel's samples, per channel
    bool parallel_;
};

} // namespace engine::restoration
