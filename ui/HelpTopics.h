// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace ui {

// The help topic of a main-window control that takes the focus, as a page of the help document
// and the anchor of its section ("parameters.html#shoulders"); null for any other name. F1
// shows the topic of the focused control.
const char* HelpTopicOf(std::string_view control);

} // namespace ui
