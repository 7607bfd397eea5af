// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/JobProgress.h"

namespace engine {

// The main thread's status routine, run on the main thread for every posting of a job with a copy
// of what the job posted. A posting of a stage or an outcome waits until it has run; a progress
// posting does not (the job posts no further progress until it has been shown).
class StatusRoutine
{
public:
    virtual ~StatusRoutine() = default;
    virtual void ShowJobStatus(const JobProgress& progress) = 0;
};

} // namespace engine
