// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Root is not held back by file permissions, so a test about them reruns itself as the user
// nobody when it finds itself running as root (as CI does).

namespace testing_support {

bool RunningAsRoot();

// Runs the current GoogleTest case again in a child of this test program as the user nobody,
// with a folder of nobody's own as its temporary directory, and fails unless it passed there.
// Call it as root only, then return from the case.
void RunAsOrdinaryUser();

} // namespace testing_support
