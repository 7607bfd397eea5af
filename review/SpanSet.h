// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "review/Repair.h"
#include "review/WavAudio.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace review {

// Repairs to be taken back, found quickly by the frames they cover.
class SpanSet
{
public:
    explicit SpanSet(std::vector<Repair> spans);

    bool Empty() const { return spans_.empty(); }

    const std::vector<Repair>& Spans() const { return spans_; } // sorted by time

    // For every span that meets frames first .. first + count - 1 (indexed from 0): visit(channel,
    // offset, length), the part inside the range as an offset from first. Spans may overlap.
    void ForEachIn(std::uint64_t first,
                   std::uint64_t count,
                   const std::function<void(int, std::uint64_t, std::uint64_t)>& visit) const;
    // The same, naming each span by its index in Spans() instead of by its channel.
    void ForEachSpanIn(
        std::uint64_t first,
        std::uint64_t count,
        const std::function<void(std::size_t, std::uint64_t, std::uint64_t)>& visit) const;

    // Puts the source's samples into result wherever a span lies; both hold the frames from
    // `first` on, result.size() of them.
    void Restore(std::uint64_t first,
                 const std::vector<Frame>& source,
                 std::vector<Frame>& result) const;

private:
    std::vector<Repair> spans_;
    std::uint32_t longest_ = 0;
};

} // namespace review
