// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PatchedCopy.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace engine {

namespace {

// Copies a pass's input to its output in stretches, then writes the redrawn frames over each
// stretch; in the other order the copy would undo them. Add queues frames and patches, and
// CopyPending takes all that is queued, run by the thread or, without one, by Add and Finish.
// guard_ covers the queue, the byte counts and the outcome, while changed_ wakes the copier when
// work has gathered and Add when there is room again.
constexpr std::size_t kScratchBytes = 64 * 1024;

} // namespace

void RedrawnFrames::Repaired(int pass, int channel, std::uint32_t first, std::uint32_t last)
{
    redrawn_.push_back({first, last});
    if (next_ != nullptr) {
        next_->Repaired(pass, channel, first, last);
    }
}

// Clips each stored range to the request and keeps what lies beyond it: with 90..120 stored,
// Take(1, 100) yields 90..100 and keeps 101..120. Frames before first are dropped.
std::vector<FrameRange> RedrawnFrames::Take(std::uint32_t first, std::uint32_t last)
{
    std::vector<FrameRange> taken;
    std::vector<FrameRange> kept;
    for (const FrameRange& r : redrawn_) {
        if (r.first <= last && r.last >= first) {
            taken.push_back({std::max(r.first, first), std::min(r.last, last)});
        }
        if (r.last > last) {
            kept.push_back({std::max(r.first, last + 1), r.last});
        }
    }
    redrawn_ = std::move(kept);
    std::sort(taken.begin(), taken.end(), [](const FrameRange& a, const FrameRange& b) {
        return a.first < b.first;
    });
    std::vector<FrameRange> merged;
    for (const FrameRange& r : taken) {
        // Ranges that only touch also join: 3..5 and 6..9 become 3..9. The max matters when a
        // range lies inside the one before it.
        if (!merged.empty() && r.first <= merged.back().last + 1) {
            merged.back().last = std::max(merged.back().last, r.last);
        } else {
            merged.push_back(r);
        }
    }
    return merged;
}

PatchedCopy::PatchedCopy(platform::StreamBackend& input,
                         std::uint64_t inputStart,
                         platform::StreamBackend& output,
                         std::uint64_t outputStart,
                         std::uint32_t frameBytes,
                         bool writeBackEarly)
    : input_(input)
    , inputStart_(inputStart)
    , output_(output)
    , outputStart_(outputStart)
    , frameBytes_(frameBytes)
    , writeBackEarly_(writeBackEarly)
    , scratch_(new std::byte[kScratchBytes])
    , writeBackFrom_(outputStart)
{
    try {
        thread_ = std::thread([this] { CopyUntilFinished(); });
    } catch (const std::system_error&) {
        // Without a thread of its own the copying is done by the pass itself.
    }
}

PatchedCopy::~PatchedCopy()
{
    // Joins the thread, since destroying a joinable std::thread ends the program. After an earlier
    // Finish there is nothing left to copy.
    Finish();
}

bool PatchedCopy::Add(std::span<const std::byte> frames, const std::vector<FrameRange>& redrawn)
{
    std::unique_lock lock(guard_);
    const std::uint64_t start = added_;
    for (const FrameRange& r : redrawn) {
        // Frames counted from 1; frames[0] is the frame after those added before.
        const std::uint64_t offset = std::uint64_t{r.first - 1} * frameBytes_;
        const std::uint64_t size = std::uint64_t{r.last - r.first + 1} * frameBytes_;
        // Each range must lie within frames. With 4-byte frames and 32 bytes added before, frame
        // 11 has offset 40 and so starts at index 8 here.
        const auto from = frames.begin() + static_cast<std::ptrdiff_t>(offset - start);
        patches_.push_back(
            {offset, std::vector<std::byte>(from, from + static_cast<std::ptrdiff_t>(size))});
        patchBytes_ += size;
    }
    added_ += frames.size();
    if (!thread_.joinable()) {
        CopyPending(lock);
    } else if (added_ - copied_ >= kBatchBytes || patchBytes_ >= kMaxPendingPatchBytes) {
        changed_.notify_all();
        // Redrawn frames are held in memory until copied: never more than a bounded amount.
        changed_.wait(lock,
                      [this] { return patchBytes_ < kMaxPendingPatchBytes || end_ != End::Done; });
    }
    // Frames just queued may not be written yet, so a failure in copying them shows in a later Add
    // or in Finish.
    return end_ == End::Done;
}

void PatchedCopy::CopyUntilFinished()
{
    std::unique_lock lock(guard_);
    for (;;) {
        changed_.wait(lock, [this] {
            return finishing_ || added_ - copied_ >= kBatchBytes ||
                   patchBytes_ >= kMaxPendingPatchBytes;
        });
        CopyPending(lock);
        changed_.notify_all();
        if (finishing_ && copied_ == added_) {
            return;
        }
    }
}

void PatchedCopy::CopyPending(std::unique_lock<std::mutex>& lock)
{
    // copied_ moves on even after a failure, or CopyUntilFinished would never see it reach added_
    // and Finish would wait in join for good.
    if (copied_ == added_ || end_ != End::Done) {
        // After a failure nothing more is written; what was added is dropped.
        copied_ = added_;
        patches_.clear();
        patchBytes_ = 0;
        return;
    }
    const std::uint64_t from = copied_;
    const std::uint64_t to = added_;
    // Taken under the same lock as from and to, so these patches belong to that stretch; Add fills
    // the emptied queue meanwhile.
    std::deque<Patch> patches;
    patches.swap(patches_);
    lock.unlock();
    End end = CopyStretch(from, to);
    std::uint64_t patchBytes = 0;
    for (const Patch& patch : patches) {
        patchBytes += patch.bytes.size();
        if (end == End::Done &&
            !output_.WriteAt(outputStart_ + patch.offset, patch.bytes.data(), patch.bytes.size())) {
            end = End::Failed;
        }
    }
    // Bytes to keep start on their way to the disk as they come, as a stream's would; only once
    // patched, or the pages patched would go twice.
    if (end == End::Done) {
        StartWriteBack(to);
    }
    lock.lock();
    copied_ = to;
    // Subtracted rather than zeroed, because Add may have queued more patches while the lock was
    // released.
    patchBytes_ -= patchBytes;
    if (end_ == End::Done) {
        end_ = end;
    }
}

PatchedCopy::End PatchedCopy::CopyStretch(std::uint64_t from, std::uint64_t to)
{
    const std::span<std::byte> scratch(scratch_.get(), kScratchBytes);
    const std::int64_t got =
        input_.CopyTo(output_, inputStart_ + from, outputStart_ + from, to - from, scratch);
    // Tested before the cast below, which would turn a negative count into a huge one and report
    // Done.
    if (got < 0) {
        return End::Failed;
    }
    return static_cast<std::uint64_t>(got) < to - from ? End::InputEnded : End::Done;
}

void PatchedCopy::StartWriteBack(std::uint64_t to)
{
    const std::uint64_t end = outputStart_ + to;
    if (writeBackEarly_ && end >= writeBackFrom_ + platform::ByteStream::kWriteBackChunk) {
        output_.StartWriteBack(writeBackFrom_, end - writeBackFrom_);
        writeBackFrom_ = end;
    }
}

PatchedCopy::End PatchedCopy::Finish()
{
    std::unique_lock lock(guard_);
    if (thread_.joinable()) {
        finishing_ = true;
        changed_.notify_all();
        // Released before join, as the thread needs the lock to copy the rest and return.
        lock.unlock();
        thread_.join();
        lock.lock();
    } else {
        CopyPending(lock);
    }
    return end_;
}

} // namespace engine
