// SPDX-License-Identifier: GPL-3.0-or-later
#include "DecimalNumber.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace presets {

// Parses on a private cursor and writes value and pos only after a digit has been seen, so a
// caller can offer a field that already holds its default and keep it when the read fails.
bool ReadDecimal(const std::string& text, std::size_t& pos, std::int32_t& value)
{
    std::size_t at = pos;
    // The cast matters here and below: the character tests are undefined for a negative char.
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) {
        return false;
    }
    // Held just past the largest magnitude, so that the sum below never overflows.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        // For "4294967296" the last step gives 429496729 * 10 + 6, held at 2147483648; the clamp
        // below then makes it 2147483647, or -2147483648 after a minus sign.
        magnitude = std::min(kLimit, magnitude * 10 + (text[at] - '0'));
        ++at;
    }
    value = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(negative ? -magnitude : magnitude,
                                 std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
    pos = at;
    return true;
}

} // namespace presets
