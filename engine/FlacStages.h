// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The stages around the passes of a job with a FLAC source or target: the passes read and write
// WAV files only, so a FLAC source is decoded into a temporary WAV (or RF64) file first, and the
// last pass's output is encoded into the FLAC result last. Each runs as a pass does (progress
// postings, abort), with the job's status set to Decoding or Encoding.

#include "engine/Pass.h"
#include "flac/FlacFormat.h"

#include <cstdint>

namespace engine {

// Whether a FLAC source of that format is decoded into an RF64 file: when its samples pass what a
// RIFF file holds, and when its length is not stated, as only an RF64 header has room for any
// length once it is known. A source of more than kMaxFrames frames, what a job counts, is refused.
bool DecodesToRf64(const flac::StreamFormat& format);

// The bytes of the WAV file a FLAC source of that format is decoded into, its header only when the
// length is not stated: the passes' temporary files are as large.
std::uint64_t DecodedSize(const flac::StreamFormat& format);

// Decodes the FLAC input into a WAV output of the same channels, bits and rate. Done only when
// the input was read to its end with no fault: the MD5 signature, checked on the last read,
// and a file cut short are found only there.
class FlacDecodeStage final : public Pass
{
public:
    PassResult Run(const PassContext& context) override;

    // The source's comments and pictures, once Run has opened it.
    const flac::Tags& Tags() const { return tags_; }

private:
    flac::Tags tags_;
};

// Encodes the WAV input into a FLAC output with the given comments and pictures.
class FlacEncodeStage final : public Pass
{
public:
    explicit FlacEncodeStage(flac::Tags tags);

    PassResult Run(const PassContext& context) override;

private:
    const flac::Tags tags_;
};

} // namespace engine
