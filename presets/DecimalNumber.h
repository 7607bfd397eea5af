// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace presets {

// Reads a decimal number at pos the way "%d" does: blanks, an optional sign, at least one digit,
// then digits up to the first other character, where pos is left. A number beyond 32 bits is held
// at the nearest 32-bit value. False, with value and pos as they were, when there is no digit.
bool ReadDecimal(const std::string& text, std::size_t& pos, std::int32_t& value);

} // namespace presets
