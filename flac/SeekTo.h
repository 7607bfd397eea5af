// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ByteStream.h"

#include <cstdint>

namespace flac {

// Moves the stream to an absolute byte offset, as libFLAC's seek callbacks ask; false when it
// can't. ByteStream moves only relative to where it is.
inline bool SeekTo(platform::ByteStream& stream, std::uint64_t offset)
{
    const std::uint64_t here = stream.Position();
    return offset >= here ? stream.SeekRelative(static_cast<std::int64_t>(offset - here))
                          : stream.SeekRelative(-static_cast<std::int64_t>(here - offset));
}

} // namespace flac
