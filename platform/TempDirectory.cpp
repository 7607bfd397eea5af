// SPDX-License-Identifier: GPL-3.0-or-later
#include "TempDirectory.h"

#include <mutex>

namespace platform {

namespace {
std::mutex guard;
std::string value;
} // namespace

bool FitsTempDirectory(const std::string& directory)
{
    std::size_t characters = 0;
    for (const char byte : directory) {
        // Every byte but a UTF-8 continuation byte (10xxxxxx) begins a character.
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) {
            ++characters;
        }
    }
    return characters <= kMaxTempDirectoryLength;
}

std::string TempDirectory()
{
    std::lock_guard lock(guard);
    return value;
}

void SetTempDirectory(std::string directory)
{
    std::lock_guard lock(guard);
    value = std::move(directory);
}

} // namespace platform
