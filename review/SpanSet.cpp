// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/SpanSet.h"

#include <algorithm>

namespace review {

// Finds the spans that meet a range of frames without walking the whole set. The constructor sorts
// the spans and notes the longest, ForEachSpanIn uses both to begin its scan by binary search, and
// ForEachIn and Restore build on that scan. Spans count frames from 1 with both ends included,
// while ranges count from 0.
SpanSet::SpanSet(std::vector<Repair> spans)
    : spans_(std::move(spans))
{
    // A first of 0 would wrap around in the first - 1u used below, and a last before first has no
    // length.
    std::erase_if(spans_, [](const Repair& r) { return r.first == 0 || r.last < r.first; });
    std::sort(spans_.begin(), spans_.end());
    for (const Repair& r : spans_) {
        longest_ = std::max(longest_, r.Length());
    }
}

void SpanSet::ForEachIn(std::uint64_t first,
                        std::uint64_t count,
                        const std::function<void(int, std::uint64_t, std::uint64_t)>& visit) const
{
    ForEachSpanIn(first, count, [&](std::size_t index, std::uint64_t offset, std::uint64_t length) {
        visit(spans_[index].channel, offset, length);
    });
}

void SpanSet::ForEachSpanIn(
    std::uint64_t first,
    std::uint64_t count,
    const std::function<void(std::size_t, std::uint64_t, std::uint64_t)>& visit) const
{
    const std::uint64_t end = first + count;
    // Sorted by their first frame and no longer than the longest, so only spans that begin at
    // most that far before the range can reach into it.
    const std::uint64_t earliest = first > longest_ ? first - longest_ : 0;
    auto it = std::lower_bound(spans_.begin(),
                               spans_.end(),
                               earliest,
                               [](const Repair& r, std::uint64_t f) { return r.first - 1u < f; });
    for (; it != spans_.end() && it->first - 1u < end; ++it) {
        // The span is cut to the range: frames 5 to 8 against first 6 and count 10 give from 6 and
        // to 8, so offset 0 and length 2. A span that ends before the range gives from >= to and
        // is passed over.
        const std::uint64_t from = std::max<std::uint64_t>(it->first - 1u, first);
        const std::uint64_t to = std::min<std::uint64_t>(it->last, end);
        if (from < to) {
            visit(static_cast<std::size_t>(it - spans_.begin()), from - first, to - from);
        }
    }
}

void SpanSet::Restore(std::uint64_t first,
                      const std::vector<Frame>& source,
                      std::vector<Frame>& result) const
{
    // The shorter of the two bounds the copy.
    const std::uint64_t count = std::min(source.size(), result.size());
    ForEachIn(first, count, [&](int channel, std::uint64_t offset, std::uint64_t length) {
        float Frame::*sample = channel == 1 ? &Frame::left : &Frame::right;
        for (std::uint64_t i = offset; i < offset + length; ++i) {
            result[i].*sample = source[i].*sample;
        }
    });
}

} // namespace review
