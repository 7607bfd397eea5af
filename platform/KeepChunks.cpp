// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/KeepChunks.h"

namespace platform {

namespace {

bool keepChunks = false;

} // namespace

bool KeepChunks()
{
    return keepChunks;
}

void SetKeepChunks(bool keep)
{
    keepChunks = keep;
}

} // namespace platform
