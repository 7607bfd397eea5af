#pragma once

#include "ui/PassParameterState.h"

#include <cstddef>
#include <string>

namespace ui {

// A preset's stored text: the pass count and the nine numbers of the three passes, as
// "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d" (pass 1's shoulders, pop window and sensitivity first).
std::string FormatPreset(const PassParameterState& state);

// The longest stored text that is read; the rest is ignored.
constexpr std::size_t kMaxPresetValueLength = 151;

// Reads the numbers of a stored text, in the order FormatPreset writes them, straight into the
// state. Each number may have blanks and a sign before it and, but for the tenth, a comma right
// after it; reading stops where the text breaks this pattern, and later fields keep their
// values. A number beyond 32 bits is held at the nearest 32-bit value. A pass count other than
// 1, 2 or 3 is read but not taken, so PassCount always names a pass. Returns how many numbers
// were read (0 to 10).
int ReadPreset(const std::string& text, PassParameterState& state);

} // namespace ui
