// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/BatchReport.h"

#include "cli/CommandLine.h"
#include "cli/Messages.h"

namespace cli {

namespace {

// Turns the results of a batch into counts, text lines, JSON and an exit code. BatchTotals::Add
// folds in one finished file at a time, and the total functions then only read those counts, so
// they belong after the last Add. The channel count decides where pops go and which counts the
// totals tell. TotalPops follows the same choice in words: stereo alone, mono alone, or both kinds
// in one sentence.
std::string TotalPops(const BatchTotals& totals)
{
    if (!totals.TellsMono()) {
        return StereoPops(totals.left, totals.right);
    }
    if (!totals.TellsStereo()) {
        return MonoPops(totals.mono);
    }
    return messages::Format(
        messages::kMixedPops,
        {Pops(totals.left), std::to_string(totals.right), std::to_string(totals.mono)});
}

} // namespace

void BatchTotals::Add(const FileResult& result)
{
    // A channel count of 0 adds to neither kind, so a file whose format was not read has no say in
    // which counts are told.
    const bool isMono = result.channels == 1;
    monoFiles += isMono ? 1 : 0;
    stereoFiles += result.channels == 2 ? 1 : 0;
    switch (result.outcome) {
    case engine::JobStatus::Complete:
        ++complete;
        for (const PassFigures& p : result.passes) {
            // A pass that finds no pops adds nothing to the pop counts.
            if (!p.FindsPops()) {
                continue;
            }
            // The one channel of a mono source is counted as the left one.
            (isMono ? mono : left) += p.left;
            right += isMono ? 0 : p.right;
        }
        break;
    case engine::JobStatus::Aborted:
        ++aborted;
        break;
    // Each call raises exactly one of complete, failed and aborted. NotStarted subtracts them from
    // files without a sign, so files must already hold the number of all sources.
    default:
        ++failed;
        break;
    }
}

std::string FileLines(const FileResult& result, const std::vector<std::string>& warnings)
{
    std::string text =
        messages::Format(
            messages::kBatchFileLine,
            {result.source, OutcomeLine(result.outcome, result.passes, result.channels == 1)}) +
        '\n';
    // Only the warnings passed in are printed, not result.warnings, which also holds the ones the
    // batch prints once at its start.
    for (const std::string& warning : warnings) {
        text += messages::Format(messages::kBatchFileWarning, {result.source, warning}) + '\n';
    }
    return text;
}

std::string FileJson(const FileResult& result)
{
    return "{\"source\":" + JsonString(result.source) + ",\"target\":" + JsonString(result.target) +
           "," +
           JsonOutcome(result.outcome,
                       result.passes,
                       result.channels == 1,
                       result.warnings,
                       result.messages) +
           "}";
}

std::string TotalLine(const BatchTotals& totals)
{
    const std::string files =
        std::to_string(totals.files) + (totals.files == 1 ? messages::kOneFile : messages::kFiles);
    return messages::Format(messages::kBatchTotal,
                            {files,
                             std::to_string(totals.complete),
                             std::to_string(totals.failed),
                             std::to_string(totals.aborted),
                             std::to_string(totals.NotStarted()),
                             TotalPops(totals)});
}

std::string TotalJson(const BatchTotals& totals)
{
    // When no format was read, TellsStereo still holds, so left and right appear as 0.
    return "{\"total\":{\"files\":" + std::to_string(totals.files) +
           ",\"complete\":" + std::to_string(totals.complete) +
           ",\"failed\":" + std::to_string(totals.failed) +
           ",\"aborted\":" + std::to_string(totals.aborted) +
           ",\"not_started\":" + std::to_string(totals.NotStarted()) +
           (totals.TellsStereo() ? ",\"left\":" + std::to_string(totals.left) +
                                       ",\"right\":" + std::to_string(totals.right)
                                 : "") +
           (totals.TellsMono() ? ",\"mono\":" + std::to_string(totals.mono) : "") + "}}";
}

int BatchExitCode(const BatchTotals& totals)
{
    // Checked before failures: one failed file and one not started give kExitAborted.
    if (totals.aborted != 0 || totals.NotStarted() != 0) {
        return kExitAborted;
    }
    return totals.failed != 0 ? kExitError : kExitComplete;
}

} // namespace cli
