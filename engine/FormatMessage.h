// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace engine {

// Formats a message whose one "%s" (if any) stands for text.
std::string FormatMessage(const char* format, const std::string& text);

} // namespace engine
