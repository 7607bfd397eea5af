// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/Overview.h"

#include <algorithm>
#include <vector>

namespace review {

namespace {

// Large enough that a block costs far more than the call, small enough to stay in the cache.
constexpr std::size_t kBlockFrames = 65536;

} // namespace

std::optional<Envelope> ComputeOverview(const std::string& path,
                                        std::size_t columns,
                                        std::atomic<std::uint64_t>* progress,
                                        std::stop_token stop)
{
    auto audio = WavAudio::Open(path);
    if (!audio) {
        return std::nullopt;
    }
    // The columns are laid out for this count, so it has to be known before the first block is
    // added.
    const std::uint64_t frames = audio->FrameCount();
    EnvelopeBuilder builder(frames, columns);
    std::vector<Frame> block(kBlockFrames);
    for (std::uint64_t done = 0; done < frames;) {
        // Checked once per block, so a stop takes effect after at most the block in hand.
        if (stop.stop_requested()) {
            return std::nullopt;
        }
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kBlockFrames, frames - done));
        const std::size_t got = audio->Read(done, want, block.data());
        // Unlike in ReadEnvelope, a short read fails the whole run, so no partly filled envelope
        // is returned.
        if (got != want) {
            return std::nullopt;
        }
        builder.Add(block.data(), got);
        done += got;
        if (progress != nullptr) {
            progress->store(done);
        }
    }
    return builder.Take();
}

// The thread starts while the object is being constructed. thread_ is declared last so that the
// members the worker uses exist before it starts and are destroyed only after it has been joined.
OverviewWorker::OverviewWorker(std::string path, std::uint64_t frameCount, std::size_t columns)
    : frameCount_(frameCount)
    , thread_([this, path = std::move(path), columns](std::stop_token stop) {
        auto envelope = ComputeOverview(path, columns, &done_, stop);
        {
            // Held for the assignment alone, so Result() never waits for the computation.
            const std::lock_guard lock(guard_);
            result_ = std::move(envelope);
        }
        // Set after the result is stored, so whoever sees Finished() true also finds the result in
        // place.
        finished_.store(true);
    })
{}

OverviewWorker::~OverviewWorker() = default; // jthread: stop requested, then joined

double OverviewWorker::Progress() const
{
    return frameCount_ == 0 ? 1.0 : static_cast<double>(done_.load()) / frameCount_;
}

std::optional<Envelope> OverviewWorker::Result()
{
    const std::lock_guard lock(guard_);
    // Returns a copy, so it can be asked for again. Before the end it is nullopt, just as after a
    // failure; only Finished() tells these apart.
    return result_;
}

} // namespace review
