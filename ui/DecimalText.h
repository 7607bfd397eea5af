// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace ui {

// The number at the start of text as the C library's atoi reads it, held to 32 bits; 0 when
// there is none. The window's value fields are read this way.
std::int32_t LeadingInteger(const std::string& text);

} // namespace ui
