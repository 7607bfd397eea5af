// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// Length of the well-formed UTF-8 sequence starting at text[i], 0 when there is none there
// (overlong forms, surrogates and code points beyond U+10FFFF are not well-formed).
std::size_t Utf8Length(std::string_view text, std::size_t i);

} // namespace platform
