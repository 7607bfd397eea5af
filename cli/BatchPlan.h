// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace cli {

// One file of a batch: its source as given and the target it is cleaned into.
struct BatchItem
{
    std::string source;
    std::string target;          // the folder, then the source's own file name
    bool targetIsSource = false; // the same name, or the same file under another name

    friend bool operator==(const BatchItem&, const BatchItem&) = default;
};

// The files of a batch, or why the batch cannot run as given (a usage error: nothing is done).
struct BatchPlan
{
    std::vector<BatchItem> items; // in the order of the sources
    std::string error;            // empty when the batch can run
};

// Gives each source its target in directory. Refused: a source that names no file (it ends in
// '/'), two sources with one file name (their results would take one target name), and a
// target that is another source's file (one job would replace what another reads). A target that
// is its own source is allowed here; whether to write over it is the caller's to decide.
BatchPlan PlanBatch(const std::vector<std::string>& sources, const std::string& directory);

} // namespace cli
