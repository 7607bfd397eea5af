// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ByteStream.h"

#include <memory>
#include <string>

// For the file services' own files: streams over POSIX file descriptors.
namespace platform {

// A buffered stream over an open file descriptor, which it then owns and closes.
std::unique_ptr<ByteStream> StreamOn(int fd);

// Opens path with the open(2) flags given, without blocking on a FIFO or device (nor taking a
// terminal as the controlling one), and keeps the descriptor only for a regular file: -1
// otherwise, with errno telling why.
int OpenRegular(const std::string& path, int flags);

} // namespace platform
