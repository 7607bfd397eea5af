#pragma once

#include "platform/ByteStream.h"
#include "wave/Wave.h"

#include <string>

namespace engine {

// Why format fields are not the one format processed (16-bit stereo PCM at a rate above 0): what
// was found and, where it helps, what is needed, e.g. "1 channel (mono); 2 are needed". Empty
// exactly when the fields are processable.
std::string FormatMismatch(const wave::FormatFields& format);

// Why a source is not a compatible format, checked as the job accepts a source: a RIFF WAVE
// header, a processable "fmt " chunk and a "data" chunk. Empty when it is compatible. Reads the
// stream from its start and leaves it anywhere.
std::string IncompatibilityOf(platform::ByteStream& source);

} // namespace engine
