// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/BatchReport.h"

#include "cli/CommandLine.h"
#include "cli/Messages.h"

namespace cli {

void BatchTotals::Add(const FileResult& result)
{
    switch (result.outcome) {
    case engine::JobStatus::Complete:
        ++complete;
        for (const PassFigures& p : result.passes) {
            left += p.left;
            right += p.right;
        }
        break;
    case engine::JobStatus::Aborted:
        ++aborted;
        break;
    default:
        ++failed;
        break;
    }
}

std::string FileLines(const FileResult& result, const std::vector<std::string>& warnings)
{
    std::string text =
        messages::Format(messages::kBatchFileLine,
                         {result.source, OutcomeLine(result.outcome, result.passes)}) +
        '\n';
    for (const std::string& warning : warnings) {
        text += messages::Format(messages::kBatchFileWarning, {result.source, warning}) + '\n';
    }
    return text;
}

std::string FileJson(const FileResult& result)
{
    return "{\"source\":" + JsonString(result.source) + ",\"target\":" + JsonString(result.target) +
           "," + JsonOutcome(result.outcome, result.passes, result.warnings, result.messages) + "}";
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
                             Pops(totals.left),
                             std::to_string(totals.right)});
}

std::string TotalJson(const BatchTotals& totals)
{
    return "{\"total\":{\"files\":" + std::to_string(totals.files) +
           ",\"complete\":" + std::to_string(totals.complete) +
           ",\"failed\":" + std::to_string(totals.failed) +
           ",\"aborted\":" + std::to_string(totals.aborted) +
           ",\"not_started\":" + std::to_string(totals.NotStarted()) +
           ",\"left\":" + std::to_string(totals.left) +
           ",\"right\":" + std::to_string(totals.right) + "}}";
}

int BatchExitCode(const BatchTotals& totals)
{
    if (totals.aborted != 0 || totals.NotStarted() != 0) {
        return kExitAborted;
    }
    return totals.failed != 0 ? kExitError : kExitComplete;
}

} // namespace cli
