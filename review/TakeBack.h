// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "review/SpanSet.h"

#include <atomic>
#include <string>

namespace review {

enum class TakeBackResult
{
    Saved,
    SourceUnreadable,
    ResultUnreadable,
    LayoutsDiffer,  // not the same format or number of frames
    SpanOutside,    // a span reaches past the last frame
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

// The text a person is shown for an outcome other than Saved.
std::string TakeBackMessage(TakeBackResult result,
                            const std::string& sourcePath,
                            const std::string& resultPath);

} // namespace review
