// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/JobReport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// How one file of a batch ended.
struct FileResult
{
    std::string source;
    std::string target;
    engine::JobStatus outcome = engine::JobStatus::Error;
    int channels = 0; // the source's, 1 or 2; 0 when its format was not read
    std::vector<PassFigures> passes;
    std::vector<std::string> warnings; // as a single job's report gives them
    std::vector<std::string> messages; // what was shown for it, one line each
};

// What a batch came to.
struct BatchTotals
{
    std::uint64_t files = 0; // all sources, those not started included
    std::uint64_t complete = 0;
    std::uint64_t failed = 0;
    std::uint64_t aborted = 0;
    std::uint64_t left = 0; // pops of the completed stereo files
    std::uint64_t right = 0;
    std::uint64_t mono = 0; // pops of the completed mono files
    // Files of each kind whose format was read, whatever their outcome: they decide which
    // counts the total tells.
    std::uint64_t stereoFiles = 0;
    std::uint64_t monoFiles = 0;

    void Add(const FileResult& result);

    std::uint64_t NotStarted() const { return files - complete - failed - aborted; }

    // Left and right are told unless every file read was mono; mono once one was.
    bool TellsStereo() const { return stereoFiles != 0 || monoFiles == 0; }

    bool TellsMono() const { return monoFiles != 0; }
};

// "SOURCE: <outcome line>\n", then "SOURCE: Warning: <warning>\n" for each of warnings.
std::string FileLines(const FileResult& result, const std::vector<std::string>& warnings);

// {"source":"...","target":"...","status":...,"passes":[...],"warnings":[...],"messages":[...]}
std::string FileJson(const FileResult& result);

// "Total: 3 files: 2 complete, 1 failed, 0 aborted, 0 not started; 5 pops found in the left
// channel, 4 in the right." With mono files only: "...; 5 pops found in the mono channel.";
// with both: "...; 5 pops found in the left channel and 4 in the right of the stereo files, 3
// in the mono files."
std::string TotalLine(const BatchTotals& totals);

// {"total":{"files":3,"complete":2,"failed":1,"aborted":0,"not_started":0,"left":5,"right":4}};
// "mono":M in place of "left" and "right" with mono files only, after them with both.
std::string TotalJson(const BatchTotals& totals);

// 0 when every file completed; 2 when a file was aborted or not started; else 1.
int BatchExitCode(const BatchTotals& totals);

} // namespace cli
