#include "SampleBlockFilter.h"

#include "engine/ChangedLanes.h"
#include "engine/RepairLine.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// Frames kept beyond the N - 1 of history, so that moving the history to the front of the
// buffers costs at most one frame's copy for every frame added (far less at the usual widths).
std::size_t Spare(std::int64_t N)
{
    return std::max<std::size_t>(4 * SampleBlockFilter::kMaxBlockFrames,
                                 static_cast<std::size_t>(N - 1));
}

// A sample as on file. A 24-bit one is loaded as four bytes where the processor is little-endian
// (the buffer holds a spare byte after its last sample), its three in the top of a 32-bit word,
// then shifted down with its sign.
template <unsigned Bytes> std::int32_t Decode(const std::uint8_t* p)
{
    if constexpr (Bytes == 2) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
    } else if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t word = 0;
        std::memcpy(&word, p, 4);
        return static_cast<std::int32_t>(word << 8) >> 8;
    } else {
        const std::uint32_t word =
            (std::uint32_t{p[0]} << 8) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 24);
        return static_cast<std::int32_t>(word) >> 8;
    }
}

void Encode(std::uint8_t* p, unsigned bytes, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (unsigned b = 0; b < bytes; ++b) {
        p[b] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
}

// One block of Lanes channels of Bytes-byte samples. Prefix sums of the absolute differences of
// neighbouring samples: prefix[Lanes i + c] = prefix[Lanes (i - 1) + c] + |sample c of frame i -
// sample c of frame i - 1|, where frame -1 is `last` (updated to the block's last frame) and
// prefix[-Lanes .. -1] hold the sums before the block; wrapping modulo 2^64 is harmless, since
// only differences of prefix sums are used. Then the pop test of every lane j: hits[j] = 1 when
// trunc(max(later, earlier) × f) < pop, which is the test of both shoulders at once.
template <unsigned Lanes, unsigned Bytes>
void Block(const std::uint8_t* __restrict bytes,
           std::size_t frames,
           std::int32_t* __restrict last,
           std::uint64_t* __restrict prefix,
           const SampleBlockFilter::Shape& shape,
           std::uint8_t* __restrict hits)
{
    // Each channel's running sum and last sample in a variable of its own, so that they stay in
    // registers; the difference without a branch, since its sign is a coin toss.
    std::uint64_t left = prefix[-static_cast<std::ptrdiff_t>(Lanes)];
    std::uint64_t right = prefix[-1];
    std::int32_t lastLeft = last[0];
    std::int32_t lastRight = last[Lanes - 1];
    for (std::size_t i = 0; i < frames; ++i) {
        const std::uint8_t* frame = bytes + Lanes * Bytes * i;
        const std::int32_t l = Decode<Bytes>(frame);
        left += static_cast<std::uint32_t>(std::abs(l - lastLeft));
        prefix[Lanes * i] = left;
        lastLeft = l;
        if constexpr (Lanes == 2) {
            const std::int32_t r = Decode<Bytes>(frame + Bytes);
            right += static_cast<std::uint32_t>(std::abs(r - lastRight));
            prefix[Lanes * i + 1] = right;
            lastRight = r;
        }
    }
    last[0] = lastLeft;
    last[Lanes - 1] = Lanes == 2 ? lastRight : lastLeft;
    const std::uint64_t* laterStart = prefix - shape.laterBack;
    const std::uint64_t* popStart = prefix - shape.popBack;
    const std::uint64_t* earlierStart = prefix - shape.earlierBack;
    for (std::size_t j = 0; j < Lanes * frames; ++j) {
        const std::uint64_t later = prefix[j] - laterStart[j];
        const std::uint64_t pop = laterStart[j] - popStart[j];
        const std::uint64_t earlier = popStart[j] - earlierStart[j];
        const std::uint64_t busier = later > earlier ? later : earlier;
        hits[j] = ((busier * shape.mantissa) >> shape.shift) < pop ? 1 : 0;
    }
}

SampleBlockFilter::BlockKernel KernelFor(wave::SampleLayout layout)
{
    if (layout.channels == 1) {
        return layout.bytesPerSample == 2 ? Block<1, 2> : Block<1, 3>;
    }
    return layout.bytesPerSample == 2 ? Block<2, 2> : Block<2, 3>;
}

} // namespace

SampleBlockFilter::SampleBlockFilter(const PassParameters& parameters,
                                     const ExactScale& f,
                                     wave::SampleLayout layout,
                                     RepairObserver* repairs,
                                     int pass)
    : H_(parameters.Shoulders)
    , W_(parameters.PopWindow)
    , N_(2 * H_ + W_)
    , startBack_(H_ + W_ - 2 + std::min(W_ / 3, H_))
    , endBack_(H_ - 1 - std::min(W_ / 3, H_ - 1))
    , layout_(layout)
    , lanes_(layout.channels)
    , frameBytes_(layout.FrameBytes())
    , kernel_(KernelFor(layout))
    , shape_{static_cast<std::size_t>(H_ - 1) * lanes_,
             static_cast<std::size_t>(H_ + W_ - 1) * lanes_,
             static_cast<std::size_t>(N_ - 1) * lanes_,
             f.Mantissa(),
             f.Shift()}
    , repairs_(repairs)
    , pass_(pass)
    , capacity_(static_cast<std::size_t>(N_ - 1) + Spare(N_))
    , bytes_(new std::uint8_t[capacity_ * frameBytes_ + 1])
    , prefix_(new std::uint64_t[capacity_ * lanes_])
    , hits_(lanes_ + lanes_ * kMaxBlockFrames)
    , base_(2 - N_)
    , next_(static_cast<std::size_t>(N_ - 1))
{
    // The cells that have not held a frame: silent, with no differences before them.
    std::fill_n(bytes_.get(), next_ * frameBytes_, std::uint8_t{0});
    std::fill_n(prefix_.get(), next_ * lanes_, std::uint64_t{0});
}

std::uint8_t* SampleBlockFilter::Room(std::uint32_t frames)
{
    if (next_ + frames > capacity_) {
        // Everything before the history has been handed out: keep only the history.
        const std::size_t history = static_cast<std::size_t>(N_ - 1);
        const std::size_t from = next_ - history;
        std::memmove(bytes_.get(), bytes_.get() + from * frameBytes_, history * frameBytes_);
        std::memmove(
            prefix_.get(), prefix_.get() + from * lanes_, history * lanes_ * sizeof prefix_[0]);
        base_ += static_cast<std::int64_t>(from);
        next_ = history;
    }
    return bytes_.get() + next_ * frameBytes_;
}

void SampleBlockFilter::Add(std::uint32_t frames)
{
    if (frames == 0) {
        return;
    }
    if (added_ == 0) {
        // The first frame is compared with itself, not with the empty cell before it.
        for (std::size_t c = 0; c < lanes_; ++c) {
            last_[c] = Work(static_cast<int>(c), 1);
        }
    }
    kernel_(bytes_.get() + next_ * frameBytes_,
            frames,
            last_,
            prefix_.get() + next_ * lanes_,
            shape_,
            hits_.data() + lanes_);
    Walk(frames);
    next_ += frames;
    added_ += frames;
}

void SampleBlockFilter::Walk(std::uint32_t frames)
{
    // hits_[j + lanes] against hits_[j]: each lane against the same channel one frame before.
    const std::uint8_t* hits = hits_.data() + lanes_;
    const std::size_t lanes = lanes_ * frames;
    const std::int64_t first = added_ + 1;
    const auto change = [&](std::size_t lane) {
        PopChanges(first + static_cast<std::int64_t>(lane / lanes_),
                   static_cast<int>(lane % lanes_),
                   hits[lane] != 0);
    };
    std::size_t j = 0;
    for (; j + 8 <= lanes; j += 8) {
        std::uint64_t now = 0;
        std::uint64_t before = 0;
        std::memcpy(&now, hits + j, 8);
        std::memcpy(&before, hits + j - lanes_, 8);
        for (std::uint64_t changes = now ^ before; changes != 0;
             changes = WithoutFirstLane(changes)) {
            change(j + FirstLane(changes));
        }
    }
    for (; j < lanes; ++j) {
        if (hits[j] != hits[j - lanes_]) {
            change(j);
        }
    }
    std::copy_n(hits + lanes - lanes_, lanes_, hits_.data());
}

void SampleBlockFilter::PopChanges(std::int64_t frame, int channel, bool hit)
{
    Channel& c = channels_[channel];
    if (hit) {
        c.start = frame - startBack_;
        ++c.pops;
    } else {
        RepairPop(channel, c.start, frame - endBack_, frame);
    }
}

void SampleBlockFilter::RepairPop(int channel,
                                  std::int64_t start,
                                  std::int64_t end,
                                  std::int64_t newest)
{
    const RepairLine line = PlaceRepair(start, end, newest, N_);
    if (line.span == 0) {
        return; // start and end are one frame: there is no line to draw
    }
    // Every value lies between the two ends, so it fits the samples' width.
    const std::int64_t s = Work(channel, line.start);
    const std::int64_t step = (Work(channel, end) - s) / line.span;
    for (std::int64_t j = 1; j <= line.span; ++j) {
        SetWork(channel, line.start + j, static_cast<std::int32_t>(s + j * step));
    }
    TellRepair(repairs_, pass_, channel, line);
}

std::uint8_t* SampleBlockFilter::SampleAt(int channel, std::int64_t frame) const
{
    return bytes_.get() + static_cast<std::size_t>(frame - base_) * frameBytes_ +
           static_cast<std::size_t>(channel) * layout_.bytesPerSample;
}

std::int32_t SampleBlockFilter::Work(int channel, std::int64_t frame) const
{
    const std::uint8_t* p = SampleAt(channel, frame);
    return layout_.bytesPerSample == 2 ? Decode<2>(p) : Decode<3>(p);
}

void SampleBlockFilter::SetWork(int channel, std::int64_t frame, std::int32_t value)
{
    Encode(SampleAt(channel, frame), layout_.bytesPerSample, value);
}

std::span<const std::uint8_t> SampleBlockFilter::HandOut(std::int64_t last)
{
    if (last <= handedOut_) {
        return {};
    }
    const auto from = static_cast<std::size_t>(handedOut_ + 1 - base_);
    const auto count = static_cast<std::size_t>(last - handedOut_);
    handedOut_ = last;
    return {bytes_.get() + from * frameBytes_, count * frameBytes_};
}

std::span<const std::uint8_t> SampleBlockFilter::TakeFinished()
{
    return HandOut(added_ - N_ + 1);
}

std::span<const std::uint8_t> SampleBlockFilter::TakeRest()
{
    return HandOut(added_);
}

} // namespace engine
