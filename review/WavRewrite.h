// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileServices.h"
#include "review/WavAudio.h"

#include <cstdint>
#include <functional>
#include <string>

namespace review {

// Changes the sample frames first .. first + count - 1 (indexed from 0), held in block as they
// are stored; false when it cannot.
using BlockEdit = std::function<bool(std::uint64_t first, std::size_t count, std::uint8_t* block)>;

// Writes outputPath as a byte-for-byte copy of the file `input` was opened on, except that its
// sample frames pass through edit a block at a time. Written through the safe save
// (FileServices::WriteWholeFile), so outputPath names what stood there until the new file
// stands whole, and a failure leaves nothing beside it. Constant memory. FLAC files (by their
// signature when read, by a name ending in ".flac" when written) are decoded and encoded:
// rewritten in place, a FLAC file stays FLAC with its comments and pictures; a new file is FLAC
// when its name says so, and otherwise a FLAC input's frames go into a plain WAV file of its
// format.
bool RewriteWav(WavAudio& input,
                const std::string& inputPath,
                const std::string& outputPath,
                platform::NewFileAccess access,
                const BlockEdit& edit);

} // namespace review
