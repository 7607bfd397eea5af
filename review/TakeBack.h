// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "review/SpanSet.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace review {

enum class TakeBackResult
{
    Saved,
    SourceUnreadable,
    ResultUnreadable,
    LayoutsDiffer,  // not the same format or number of frames
    SpanOutside,    // a span reaches past the last frame
    ChannelMissing, // a span is of a channel the file does not have
    ResultReadOnly, // marked read-only, or not this process's to write (FileServices::MayReplace)
    WriteFailed,
    Stopped, // stop was set before the new file stood
};

// Rewrites the result with the spans taken back: every byte as the result holds it, except the
// samples of each span's channel, which are the source's. Written through the same safe save
// as a job's result: a new file beside the result, synced, then renamed over it in one step, so
// the result names its old file until the new one stands whole; on any failure the result is
// left as it was and nothing is left beside it. Runs on any thread, in constant memory. Setting
// stop (from any thread) ends the writing at the next block, with the result left as it was.
TakeBackResult TakeBack(const std::string& sourcePath,
                        const std::string& resultPath,
                        const SpanSet& spans,
                        const std::atomic<bool>* stop = nullptr);

// The stored samples of one span's channel, frame after frame.
struct SpanSamples
{
    Repair span;
    std::vector<std::uint8_t> bytes;
};

// The samples the file at path holds in each span; nullopt when it cannot be read or a span
// lies outside it.
std::optional<std::vector<SpanSamples>> ReadSpanSamples(const std::string& path,
                                                        const std::vector<Repair>& spans);

// Rewrites the result with each span's samples put in, through the same safe save as TakeBack:
// what undoes a take-back, given the samples read before it, and redoes it.
TakeBackResult WriteSpanSamples(const std::string& resultPath, std::vector<SpanSamples> samples);

// Puts the samples of each span of set (samples[i] those of set.Spans()[i]) into a block of the
// frames first .. first + count - 1 (indexed from 0), as a rewrite hands it over.
void PutSpanSamples(const SpanSet& set,
                    const std::vector<SpanSamples>& samples,
                    std::size_t sampleBytes,
                    std::size_t frameBytes,
                    std::uint64_t first,
                    std::size_t count,
                    std::uint8_t* block);

// Whether two files hold the same kind and number of sample frames.
bool SameLayout(const WavAudio& a, const WavAudio& b);

// The text a person is shown for an outcome other than Saved.
std::string TakeBackMessage(TakeBackResult result,
                            const std::string& sourcePath,
                            const std::string& resultPath);

} // namespace review
