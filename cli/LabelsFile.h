// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace cli {

class LabelsFile;

// What opening the labels file came to: the file, or the exit code and the reason it was refused.
struct LabelsOpening
{
    std::unique_ptr<LabelsFile> file; // null when refused
    int exitCode = 0;                 // kExitUsage or kExitError when refused
    std::string reason;               // shown as "tamrel-cli: <reason>"
};

// Where the label track of one job goes. It is opened before the job, so that a path that
// cannot take it is refused before any work is done. A regular file, or a new name, is written
// beside itself and put in place by Commit only, so a job that does not complete leaves what
// stood there as it was. Anything else (a terminal, a pipe, a device, "-" for standard output)
// is written directly, and is never removed or truncated. Main thread only, except that the
// job's thread writes to Stream() while the job runs.
class LabelsFile
{
public:
    // Refuses, as a usage error, a path that names the source or the target (in another
    // spelling, through a link or a hard link too), and standard output when the report is
    // written there as well; refuses, as an error, a path that cannot be written.
    static LabelsOpening Open(const std::string& path,
                              const std::string& source,
                              const std::string& target,
                              bool reportOnStandardOutput);

    LabelsFile(const LabelsFile&) = delete;
    LabelsFile& operator=(const LabelsFile&) = delete;
    // Discards what was not committed.
    ~LabelsFile();

    std::FILE* Stream() const { return stream_; }

    // Whether the labels go to standard output, so that a person's summary must go elsewhere.
    bool OnStandardOutput() const { return onStandardOutput_; }

    // After a complete job whose every label was written: flushes them and puts them in place
    // under the path. False when that fails (errno says why); what stood there then stays.
    bool Commit();
    // After a job that did not complete: removes the file written beside the path. What was
    // written directly stays where it went.
    void Discard();

private:
    LabelsFile(std::string path, std::string beside, std::FILE* stream);

    std::string path_;
    std::string beside_; // the file the labels are written to until Commit; empty when direct
    std::FILE* stream_;
    bool onStandardOutput_;
};

} // namespace cli
