// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace testing_support {

// The path of a program found in a folder of PATH, or empty when none holds it: tests that
// check files against other programs skip where those are not installed.
std::string ProgramOnPath(const std::string& name);

} // namespace testing_support
