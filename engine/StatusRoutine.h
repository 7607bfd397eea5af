// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace engine {

class TFilterThread;

// The main thread's status routine. The job runs it through Synchronize for every posting and
// waits meanwhile, so it may read and write the job's progress fields without a lock.
class StatusRoutine
{
public:
    virtual ~StatusRoutine() = default;
    virtual void ShowJobStatus(TFilterThread& job) = 0;
};

} // namespace engine
