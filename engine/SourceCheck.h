// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ByteStream.h"

#include <string>

namespace engine {

// Why a source is not a compatible format, checked as the job accepts a source: a RIFF WAVE
// header, a "fmt " chunk that the format rule (wave/FormatRule.h) accepts and a "data" chunk.
// Empty when it is compatible. Reads the stream from its start and leaves it anywhere.
std::string IncompatibilityOf(platform::ByteStream& source);

} // namespace engine
