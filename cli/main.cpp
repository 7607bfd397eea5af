// SPDX-License-Identifier: GPL-3.0-or-later
// tamrel-cli: one processing job from the command line, or a batch of them (-o DIR), on the
// same job, status routine and main-thread dispatch as the window.

#include "cli/AbortSignals.h"
#include "cli/Batch.h"
#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "cli/JobReport.h"
#include "cli/JobSetup.h"
#include "cli/LabelsFile.h"
#include "cli/Messages.h"
#include "cli/PresetOption.h"
#include "cli/Repair.h"
#include "cli/Revert.h"
#include "cli/ToolLine.h"
#include "engine/FilterThread.h"
#include "engine/JobStatusDisplay.h"
#include "platform/MainThreadQueue.h"
#include "platform/Services.h"
#include "platform/TempDirectory.h"
#include "platform/Thread.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Takes the command line to an exit code: main answers help, version and listing itself, sends a
// revert or a batch to their own functions, and gives a single job to Run. Run starts the job on a
// thread of its own and drains the queue on the main thread, where the job's postings reach the
// recorder, which updates the progress line and keeps the outcome. The job uses Run's local
// objects, so they must outlive it. Once the threads have ended, Run settles the labels file,
// prints the report and picks the exit code.
int ExitCodeOf(engine::JobStatus outcome)
{
    switch (outcome) {
    case engine::JobStatus::Complete:
        return cli::kExitComplete;
    case engine::JobStatus::Aborted:
        return cli::kExitAborted;
    default:
        return cli::kExitError;
    }
}

int Run(const cli::Options& options)
{
    std::unique_ptr<cli::LabelsFile> labels;
    if (options.labelsPath) {
        cli::LabelsOpening opening = cli::LabelsFile::Open(
            *options.labelsPath, options.source, options.target, options.json);
        if (!opening.file) {
            return opening.exitCode == cli::kExitUsage ? cli::UsageError(opening.reason)
                                                       : cli::Failure(opening.reason);
        }
        labels = std::move(opening.file);
    }
    cli::JobSetup setup = cli::SetUpJob(options, options.source, options.target);
    const auto& passes = setup.passes;
    const bool mono = setup.channels == 1;
    cli::LabelWriter labelWriter(labels ? labels->Stream() : nullptr,
                                 static_cast<std::uint32_t>(setup.sampleRate),
                                 setup.channels);

    cli::Console console(stderr);
    const cli::QuestionPolicy policy = options.assumeYes        ? cli::QuestionPolicy::AnswerYes
                                       : ::isatty(STDIN_FILENO) ? cli::QuestionPolicy::AskOnTerminal
                                                                : cli::QuestionPolicy::AnswerNo;
    platform::MainThreadQueue queue;
    cli::ConsoleServices services(queue, console, policy, cli::AbortRequested());
    cli::ProgressLine progress(console, !options.quiet && ::isatty(STDERR_FILENO));
    progress.SetMono(mono);
    engine::JobStatusDisplay display(progress);
    // A job that ends before its first pass has no progress to show: its message says it all.
    cli::JobRecorder recorder(display, [&](engine::JobStatus status) {
        if (engine::IsFinal(status)) {
            progress.Finish();
        } else {
            progress.Draw();
        }
    });

    platform::InstallServices(&services);
    auto* job = new engine::TFilterThread(
        std::move(setup.request), recorder, labels ? &labelWriter : nullptr);
    bool terminateSent = false;
    while (!recorder.Finished()) {
        queue.RunPending(std::chrono::milliseconds(50));
        cli::LeaveOnSecondAbort();
        // The job frees itself after its final posting, which runs here on the main thread:
        // until the recorder has seen it, the object is alive.
        if (cli::AbortRequested().load() && !terminateSent && !recorder.Finished()) {
            job->Terminate();
            terminateSent = true;
        }
    }
    platform::Thread::WaitForAll();
    platform::InstallServices(nullptr);

    const engine::JobStatus outcome = recorder.Outcome();
    int exitCode = ExitCodeOf(outcome);
    std::vector<std::string> messages = services.Shown();
    if (labels) {
        // Labels of a job that did not complete would describe a target that was not written.
        if (outcome != engine::JobStatus::Complete) {
            labels->Discard();
        } else if (!labelWriter.Ok() || !labels->Commit()) {
            const int why = labelWriter.Ok() ? errno : labelWriter.error();
            messages.push_back(cli::messages::Format(cli::messages::kLabelsWriteFailed,
                                                     {*options.labelsPath, std::strerror(why)}));
            exitCode = cli::Failure(messages.back());
            labels->Discard();
        }
    }
    std::vector<std::string> warnings = cli::IgnoredOptions(options);
    if (const auto length = recorder.Length(); length && length->held < length->promised) {
        warnings.push_back(cli::ShortSourceWarning(*length));
    }
    const auto figures = recorder.Passes();
    // Labels on standard output keep it to themselves; the summary then goes to standard error,
    // as it does when it reports an error or an abort.
    const bool onStandardError = (labels && labels->OnStandardOutput()) ||
                                 (!options.json && outcome != engine::JobStatus::Complete);
    std::FILE* report = onStandardError ? stderr : stdout;
    if (options.json) {
        std::fprintf(
            report, "%s\n", cli::JsonReport(outcome, figures, mono, warnings, messages).c_str());
    } else if (!options.quiet) {
        std::fputs(cli::Summary(outcome,
                                cli::StartingPoint(options),
                                figures,
                                mono,
                                passes,
                                warnings,
                                options.restoration)
                       .c_str(),
                   report);
    }
    return std::fflush(stdout) == 0 ? exitCode : cli::kExitError;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const cli::ParsedCommandLine parsed = cli::ParseCommandLine(args);
    switch (parsed.action) {
    case cli::Action::Help:
        std::fputs(cli::HelpText().c_str(), stdout);
        return cli::kExitComplete;
    case cli::Action::Version:
        std::printf("%s\n", cli::kVersionText);
        return cli::kExitComplete;
    case cli::Action::ListPresets:
        std::fputs(cli::PresetListing().c_str(), stdout);
        return std::fflush(stdout) == 0 ? cli::kExitComplete : cli::kExitError;
    case cli::Action::UsageError:
        return cli::UsageError(parsed.error);
    case cli::Action::Run:
        break;
    }
    cli::Options options = parsed.options;
    if (const auto error = cli::ChoosePreset(options)) {
        return cli::UsageError(*error);
    }
    cli::IgnoreWriteSignals();
    if (options.tempDirectory) {
        platform::SetTempDirectory(*options.tempDirectory);
    }
    // From here on every file is made through these, so that an abort leaves none behind.
    cli::TemporaryFiles files;
    const platform::ScopedFileServices filesInUse(files);
    cli::CatchAbortSignals(files);
    if (options.revertLabels) {
        return cli::Revert(options);
    }
    if (options.repairLabels) {
        return cli::Repair(options);
    }
    return options.outputDirectory ? cli::RunBatch(options) : Run(options);
}
