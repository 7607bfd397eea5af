// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "review/Repair.h"

#include <string>
#include <vector>

namespace review {

// A completed job as the review sees it: its source, its result (the target) and the repairs
// its passes made, as recorded while it ran.
struct ReviewedJob
{
    std::string source;
    std::string result;
    std::vector<Repair> repairs;
};

} // namespace review
