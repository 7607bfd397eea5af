#pragma once

#include "platform/ByteStream.h"

#include <functional>
#include <string>

namespace review {

// Replaces the file at path with what write puts into a stream, the way a job puts its result
// in place: the bytes go to a new file beside path, are synced, and that file is renamed over
// path in one step. Until then path names its old file; when write or any step fails, path is
// left as it was, nothing stays beside it, and the result is false.
bool SafeSave(const std::string& path, const std::function<bool(platform::ByteStream&)>& write);

} // namespace review
