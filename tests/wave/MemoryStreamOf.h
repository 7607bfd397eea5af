// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ByteStream.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace wave_test {

// A stream that reads the bytes of a file built in memory.
inline std::unique_ptr<platform::ByteStream> MemoryStreamOf(const std::vector<std::uint8_t>& file)
{
    auto bytes = std::make_shared<std::vector<std::byte>>(file.size());
    std::transform(
        file.begin(), file.end(), bytes->begin(), [](std::uint8_t b) { return std::byte{b}; });
    return platform::OpenMemoryStream(std::move(bytes));
}

} // namespace wave_test
