// SPDX-License-Identifier: GPL-3.0-or-later
#include "DecimalText.h"

#include "presets/DecimalNumber.h"

namespace ui {

std::int32_t LeadingInteger(const std::string& text)
{
    std::size_t pos = 0;
    // Nothing ReadDecimal might return is looked at: the answer is what value holds afterwards, 0
    // if untouched.
    std::int32_t value = 0;
    presets::ReadDecimal(text, pos, value);
    return value;
}

} // namespace ui
