// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/RepairObserver.h"
#include "platform/ByteStream.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace engine {

// Frames first..last of a pass, counted from 1.
struct FrameRange
{
    std::uint32_t first;
    std::uint32_t last;

    bool operator==(const FrameRange&) const = default;
};

// Keeps the frames a pass redrew until they are taken, passing every repair on to the next
// observer (if any).
class RedrawnFrames : public RepairObserver
{
public:
    explicit RedrawnFrames(RepairObserver* next)
        : next_(next)
    {}

    void Repaired(int pass, int channel, std::uint32_t first, std::uint32_t last) override;

    // The redrawn frames within first..last, in order and merged; those after last stay.
    std::vector<FrameRange> Take(std::uint32_t first, std::uint32_t last);

private:
    RepairObserver* next_;
    std::vector<FrameRange> redrawn_;
};

// Writes a pass's frames into its output on a thread of its own. The frames a filter hands out
// are the input's but for those it redrew, so each stretch is copied straight from the input
// file (within the system where it can, without passing through this process) and the redrawn
// frames are then written over the copy, while the pass goes on filtering. Both backends must
// stay open, and nothing else may write to the output, until Finish.
class PatchedCopy
{
public:
    // Frame 1 lies at inputStart in the input and goes to outputStart in the output.
    PatchedCopy(platform::StreamBackend& input,
                std::uint64_t inputStart,
                platform::StreamBackend& output,
                std::uint64_t outputStart,
                std::uint32_t frameBytes,
                bool writeBackEarly);
    ~PatchedCopy();
    PatchedCopy(const PatchedCopy&) = delete;
    PatchedCopy& operator=(const PatchedCopy&) = delete;

    // The next frames handed out, as the filter holds them (following those added before);
    // redrawn lists the frames among them that differ from the input. False once a copy or a
    // write has failed.
    bool Add(std::span<const std::byte> frames, const std::vector<FrameRange>& redrawn);

    enum class End
    {
        Done,
        InputEnded, // the input no longer held frames that had been read from it
        Failed,     // a read of the input or a write of the output failed
    };

    // Waits until every frame added is in the output.
    End Finish();

    static constexpr std::uint64_t kBatchBytes = 1024 * 1024;
    static constexpr std::uint64_t kMaxPendingPatchBytes = 1024 * 1024;

private:
    struct Patch
    {
        std::uint64_t offset; // from frame 1 on, in bytes
        std::vector<std::byte> bytes;
    };

    void CopyUntilFinished();
    // Copies what has been added and not copied yet, then writes its patches. Called with the
    // lock held, which it lets go meanwhile.
    void CopyPending(std::unique_lock<std::mutex>& lock);
    // The frames' bytes from..to (counted from frame 1) into the output, and how that ended.
    End CopyStretch(std::uint64_t from, std::uint64_t to);
    // Starts the output's bytes before to on their way to the disk once a chunk has gathered.
    void StartWriteBack(std::uint64_t to);

    platform::StreamBackend& input_;
    const std::uint64_t inputStart_;
    platform::StreamBackend& output_;
    const std::uint64_t outputStart_;
    const std::uint32_t frameBytes_;
    const bool writeBackEarly_;
    // For copies through memory; its pages are touched only if one is needed.
    std::unique_ptr<std::byte[]> scratch_;
    std::uint64_t writeBackFrom_ = 0;

    std::mutex guard_;
    std::condition_variable changed_;
    std::uint64_t added_ = 0;  // bytes of frames handed over
    std::uint64_t copied_ = 0; // bytes of them in the output, redrawn frames included
    std::deque<Patch> patches_;
    std::uint64_t patchBytes_ = 0;
    bool finishing_ = false;
    End end_ = End::Done;
    std::thread thread_; // none: the copies are made in Add and Finish
};

} // namespace engine
