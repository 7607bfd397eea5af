// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/Envelope.h"

#include <algorithm>

namespace review {

namespace {

// Reduces a run of frames to one low and high pair per column and channel, for drawing.
// ReadEnvelope pulls blocks from the file and feeds them to an EnvelopeBuilder, which keeps its
// place between calls, so pieces must arrive in order and need not match the column borders. Take
// moves the columns out and comes last.
constexpr std::size_t kBlockFrames = 16384;

void Widen(Extent& extent, float sample)
{
    extent.low = std::min(extent.low, sample);
    extent.high = std::max(extent.high, sample);
}

} // namespace

EnvelopeBuilder::EnvelopeBuilder(std::uint64_t frames, std::size_t columns)
    : frames_(frames)
    , columns_(columns)
{
    // Skip the columns that hold no frame at all (more columns than frames).
    nextStart_ = ColumnStart(1);
    // With 3 frames over 8 columns, columns 0 and 1 end at frame 0 and are skipped; column 2 ends
    // at frame 1 and takes the first frame.
    while (column_ + 1 < columns_.size() && nextStart_ == 0) {
        ++column_;
        nextStart_ = ColumnStart(column_ + 1);
    }
}

std::uint64_t EnvelopeBuilder::ColumnStart(std::size_t column) const
{
    // Multiplying before dividing spreads the remainder over the columns, and the index one past
    // the last column gives frames_.
    return columns_.empty() ? frames_ : frames_ * column / columns_.size();
}

void EnvelopeBuilder::Add(const Frame* frames, std::size_t count)
{
    if (columns_.empty()) {
        return;
    }
    const Frame* const end = frames + count;
    while (frames != end && frame_ < frames_) {
        // The frames of this column in this piece, in one tight loop.
        const std::uint64_t room = nextStart_ - frame_;
        // At least 1, because nextStart_ lies beyond frame_ whenever the loop is entered; this
        // keeps the loop moving.
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>(room, static_cast<std::uint64_t>(end - frames)));
        auto& [left, right] = columns_[column_];
        for (const Frame* f = frames; f != frames + n; ++f) {
            Widen(left, f->left);
            Widen(right, f->right);
        }
        frames += n;
        frame_ += n;
        // Steps over empty columns too. The last column is never left, so column_ remains a valid
        // index.
        while (frame_ == nextStart_ && column_ + 1 < columns_.size()) {
            ++column_;
            nextStart_ = ColumnStart(column_ + 1);
        }
    }
}

Envelope
ReadEnvelope(WavAudio& audio, std::uint64_t first, std::uint64_t count, std::size_t columns)
{
    EnvelopeBuilder builder(count, columns);
    std::vector<Frame> block(kBlockFrames);
    for (std::uint64_t done = 0; done < count;) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kBlockFrames, count - done));
        // A short read is no error: the next one goes on from where it ended.
        const std::size_t got = audio.Read(first + done, want, block.data());
        if (got == 0) {
            break;
        }
        builder.Add(block.data(), got);
        done += got;
    }
    return builder.Take();
}

} // namespace review
