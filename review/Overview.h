// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "review/Envelope.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace review {

// Columns of the whole-recording overview; the strip merges them to its width. A few tens of
// kilobytes whatever the length of the file.
inline constexpr std::size_t kOverviewColumns = 4096;

// The envelope of a whole file, streamed through once in blocks, so memory stays constant.
// progress (if given) receives the frames done so far after every block; a stop request ends
// the run early. Nullopt when the file cannot be read or the run was stopped.
std::optional<Envelope> ComputeOverview(const std::string& path,
                                        std::size_t columns,
                                        std::atomic<std::uint64_t>* progress = nullptr,
                                        std::stop_token stop = {});

// ComputeOverview on a worker thread of its own, started at construction. Every member may be
// called from any thread; the destructor asks the worker to stop and waits for it.
class OverviewWorker
{
public:
    OverviewWorker(std::string path,
                   std::uint64_t frameCount,
                   std::size_t columns = kOverviewColumns);
    ~OverviewWorker();
    OverviewWorker(const OverviewWorker&) = delete;
    OverviewWorker& operator=(const OverviewWorker&) = delete;

    // 0 to 1.
    double Progress() const;

    bool Finished() const { return finished_.load(); }

    // Once Finished(): the envelope, or nullopt when the file could not be read or the run was
    // cancelled.
    std::optional<Envelope> Result();

    void Cancel() { thread_.request_stop(); }

private:
    const std::uint64_t frameCount_;
    std::atomic<std::uint64_t> done_{0};
    std::atomic<bool> finished_{false};
    std::mutex guard_; // the result, written once by the worker
    std::optional<Envelope> result_;
    std::jthread thread_;
};

} // namespace review
