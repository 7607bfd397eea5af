// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileServices.h"

#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace cli {

// The plain file services, which also keep every unique file made through them (the jobs'
// temporary files, a new file beside a target) until it is removed: an abort that cannot wait
// for the jobs to clean up after themselves can still remove those files. Any thread.
class TemporaryFiles : public platform::FileServices
{
public:
    // Refused (errno ECANCELED) once RemoveAll has run.
    std::optional<std::string> CreateUniqueFile(const std::string& directory,
                                                const std::string& prefix) override;
    bool Remove(const std::string& path) override;

    // Removes every file kept that its name still holds, and makes no new one from then on.
    void RemoveAll();

private:
    struct Made
    {
        std::string path;
        dev_t device = 0;
        ino_t inode = 0;
    };

    // Whether the name still holds the file made under it: one renamed into place (a result)
    // is gone from it, and whatever another process makes under it later is not ours.
    static bool StillHeld(const Made& made);

    std::mutex guard_;
    std::vector<Made> made_;
    bool closed_ = false;
};

} // namespace cli
