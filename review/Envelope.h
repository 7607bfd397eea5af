// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "review/WavAudio.h"

#include <array>
#include <cstdint>
#include <vector>

namespace review {

// The lowest and highest sample of one channel within one column; an empty column (more
// columns than frames) has low > high.
struct Extent
{
    float low = 1.0f;
    float high = -1.0f;

    bool Empty() const { return low > high; }
};

// Per column, the extent of the left (index 0) and the right (index 1) channel.
using Envelope = std::vector<std::array<Extent, 2>>;

// Builds the envelope of `frames` frames over `columns` columns from frames handed in order,
// in pieces of any size. Column c holds frames c * frames / columns up to the next column's
// first. Memory: the columns only.
class EnvelopeBuilder
{
public:
    EnvelopeBuilder(std::uint64_t frames, std::size_t columns);

    void Add(const Frame* frames, std::size_t count);

    const Envelope& Columns() const { return columns_; }

    Envelope Take() { return std::move(columns_); }

private:
    std::uint64_t ColumnStart(std::size_t column) const;

    std::uint64_t frames_;
    Envelope columns_;
    std::size_t column_ = 0;
    std::uint64_t frame_ = 0;     // frames added so far
    std::uint64_t nextStart_ = 0; // first frame of the column after column_
};

// The envelope of frames first .. first + count - 1 of a file over `columns` columns, read in
// blocks; frames past the end of the data leave their columns empty.
Envelope
ReadEnvelope(WavAudio& audio, std::uint64_t first, std::uint64_t count, std::size_t columns);

} // namespace review
