// SPDX-License-Identifier: GPL-3.0-or-later
#include "Utf8.h"

namespace platform {

namespace {

// Picks the sequence length from the lead byte, then accepts it only if the bytes after it lie in
// the ranges that lead allows.
bool IsContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

} // namespace

std::size_t Utf8Length(std::string_view text, std::size_t i)
{
    // Past the end this gives 0, which no range below accepts, so a cut-off sequence yields 0; i
    // itself must be below text.size(), or the result is 1.
    const auto at = [&](std::size_t k) {
        return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
    };
    const unsigned char lead = at(0);
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return IsContinuation(at(1)) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        // E0 9F BF would be U+07FF, which fits two bytes; ED A0 80 would be surrogate U+D800.
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return at(1) >= low && at(1) <= high && IsContinuation(at(2)) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // F0 8F BF BF would be U+FFFF, F4 90 80 80 U+110000.
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return at(1) >= low && at(1) <= high && IsContinuation(at(2)) && IsContinuation(at(3)) ? 4
                                                                                               : 0;
    }
    return 0;
}

} // namespace platform
