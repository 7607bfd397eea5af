// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FormatMessage.h"

namespace engine {

// Only the first "%s" is replaced, so one inside the inserted text, such as a path, stays as it
// is.
std::string FormatMessage(const char* format, const std::string& text)
{
    std::string out = format;
    const auto at = out.find("%s");
    if (at != std::string::npos) {
        out.replace(at, 2, text);
    }
    return out;
}

} // namespace engine
