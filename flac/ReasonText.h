// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace flac {

// The text with each "%s" in turn replaced by the next number, in decimal.
inline std::string WithNumbers(const char* text, std::initializer_list<std::uint64_t> numbers)
{
    std::string out = text;
    std::size_t from = 0;
    for (const std::uint64_t number : numbers) {
        from = out.find("%s", from);
        const std::string digits = std::to_string(number);
        out.replace(from, 2, digits);
        from += digits.size();
    }
    return out;
}

} // namespace flac
