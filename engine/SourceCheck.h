// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ByteStream.h"
#include "wave/FormatChunk.h"

#include <string>

namespace engine {

// Why a format chunk is not of a format processed (ProcessableLayout): what was found and, where
// it helps, what is needed, e.g. "8 bits per sample; 16 or 24 are needed". Empty exactly when it
// is processable.
std::string FormatMismatch(const wave::FormatChunk& format);

// Why a source is not a compatible format, checked as the job accepts a source: a RIFF WAVE
// header, a processable "fmt " chunk and a "data" chunk. Empty when it is compatible. Reads the
// stream from its start and leaves it anywhere.
std::string IncompatibilityOf(platform::ByteStream& source);

} // namespace engine
