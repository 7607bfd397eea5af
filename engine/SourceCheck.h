// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ByteStream.h"
#include "wave/FormatChunk.h"

#include <string>

namespace engine {

// Why a source is not a compatible format, checked as the job accepts a source: a RIFF WAVE
// header (or an RF64 or BW64 one with its ds64 chunk), a "fmt " chunk that the format rule
// (wave/FormatRule.h) accepts and a "data" chunk of at most kMaxFrames frames.
// Empty when it is compatible, and then the source's layout is put in *layout when given. Reads
// the stream from its start and leaves it anywhere.
std::string IncompatibilityOf(platform::ByteStream& source, wave::SampleLayout* layout = nullptr);

} // namespace engine
