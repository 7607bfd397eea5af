// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace platform {

// Whether the window's jobs keep the source's other chunks in the target: the Options dialog's
// choice, kept in the settings as "Keep Chunks", like the temporary directory. Main thread only:
// each job takes a copy in its request when it starts.
bool KeepChunks();
void SetKeepChunks(bool keep);

} // namespace platform
