// tamrel-cli: one processing job from the command line, on the same job, status routine and
// main-thread dispatch as the window.

#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "cli/JobReport.h"
#include "cli/LabelsFile.h"
#include "cli/Messages.h"
#include "cli/PresetOption.h"
#include "cli/Revert.h"
#include "engine/FilterThread.h"
#include "engine/JobStatusDisplay.h"
#include "platform/FileServices.h"
#include "platform/MainThreadQueue.h"
#include "platform/Services.h"
#include "platform/TempDirectory.h"
#include "platform/Thread.h"
#include "wave/Wave.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int32_t kFallbackSampleRate = 44100;

std::atomic<bool> abortRequested{false};

extern "C" void RequestAbort(int)
{
    abortRequested.store(true);
}

// Ctrl-C, SIGTERM, a closed terminal (SIGHUP) and SIGQUIT ask the job to abort, so that it
// cleans up; a second one ends the program the usual way, for a job that cannot get to its next
// check step (a long copy while saving, say).
void CatchAbortSignals()
{
    struct sigaction action
    {
    };

    action.sa_handler = RequestAbort;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaction(signal, &action, nullptr);
    }
}

// A write past the file-size limit (ulimit -f) or into a pipe nobody reads any more then fails
// like any other write, and the job reports it and cleans up instead of dying on the spot.
void IgnoreWriteSignals()
{
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

// The rate the defaults are computed for. A source whose format cannot be read gets the usual
// rate; the job itself then reports what is wrong with the file.
std::int32_t SourceSampleRate(const std::string& source)
{
    auto stream = platform::Files().OpenRead(source);
    if (!stream) {
        return kFallbackSampleRate;
    }
    const auto format = wave::ReadFormatFields(*stream);
    if (!format) {
        return kFallbackSampleRate;
    }
    constexpr auto kMaxRate = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(std::min(format->sampleRate, kMaxRate));
}

// One line of the tool's own on standard error.
void ToolLine(const std::string& text)
{
    std::fprintf(stderr, "%s%s\n", cli::messages::kPrefix, text.c_str());
}

int UsageError(const std::string& reason)
{
    ToolLine(reason);
    std::fprintf(stderr, "%s\n", cli::messages::kTryHelp);
    return cli::kExitUsage;
}

int Failure(const std::string& reason)
{
    ToolLine(reason);
    return cli::kExitError;
}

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
    IgnoreWriteSignals();
    if (options.tempDirectory) {
        platform::SetTempDirectory(*options.tempDirectory);
    }
    std::unique_ptr<cli::LabelsFile> labels;
    if (options.labelsPath) {
        cli::LabelsOpening opening = cli::LabelsFile::Open(
            *options.labelsPath, options.source, options.target, options.json);
        if (!opening.file) {
            return opening.exitCode == cli::kExitUsage ? UsageError(opening.reason)
                                                       : Failure(opening.reason);
        }
        labels = std::move(opening.file);
    }
    const std::int32_t sampleRate = SourceSampleRate(options.source);
    const auto passes = cli::ResolvePasses(options, sampleRate);
    cli::LabelWriter labelWriter(labels ? labels->Stream() : nullptr,
                                 static_cast<std::uint32_t>(sampleRate));

    cli::Console console(stderr);
    const cli::QuestionPolicy policy = options.assumeYes        ? cli::QuestionPolicy::AnswerYes
                                       : ::isatty(STDIN_FILENO) ? cli::QuestionPolicy::AskOnTerminal
                                                                : cli::QuestionPolicy::AnswerNo;
    platform::MainThreadQueue queue;
    cli::ConsoleServices services(queue, console, policy, abortRequested);
    cli::ProgressLine progress(console, !options.quiet && ::isatty(STDERR_FILENO));
    engine::JobStatusDisplay display(progress);
    // A job that ends before its first pass has no progress to show: its message says it all.
    cli::JobRecorder recorder(display, [&](engine::JobStatus status) {
        if (engine::IsFinal(status)) {
            progress.Finish();
        } else {
            progress.Draw();
        }
    });

    CatchAbortSignals();
    platform::InstallServices(&services);
    engine::JobRequest request;
    request.SourcePath = options.source;
    request.TargetPath = options.target;
    request.PassCount = options.passCount;
    request.Passes = passes;
    request.PassAtDefaults = cli::PassesAtDefaults(options);
    request.DefaultsSampleRate = static_cast<std::uint32_t>(sampleRate);
    request.TempDirectory = platform::TempDirectory();
    auto* job =
        new engine::TFilterThread(std::move(request), recorder, labels ? &labelWriter : nullptr);
    bool terminateSent = false;
    while (!recorder.Finished()) {
        queue.RunPending(std::chrono::milliseconds(50));
        // The job frees itself after its final posting, which runs here on the main thread:
        // until the recorder has seen it, the object is alive.
        if (abortRequested.load() && !terminateSent && !recorder.Finished()) {
            job->Terminate();
            terminateSent = true;
        }
    }
    platform::Thread::WaitForAll();
    platform::InstallServices(nullptr);

    const engine::JobStatus outcome = recorder.Outcome();
    int exitCode = ExitCodeOf(outcome);
    if (labels) {
        // Labels of a job that did not complete would describe a target that was not written.
        if (outcome != engine::JobStatus::Complete) {
            labels->Discard();
        } else if (!labelWriter.Ok() || !labels->Commit()) {
            const int why = labelWriter.Ok() ? errno : labelWriter.error();
            exitCode = Failure(cli::messages::Format(cli::messages::kLabelsWriteFailed,
                                                     {*options.labelsPath, std::strerror(why)}));
            labels->Discard();
        }
    }
    std::vector<std::string> warnings = cli::IgnoredOptions(options);
    if (const auto length = recorder.Length(); length && length->held < length->promised) {
        warnings.push_back(cli::ShortSourceWarning(*length));
    }
    const auto figures = recorder.Passes();
    // Labels on standard output keep it to themselves; the summary then goes to standard error.
    std::FILE* report = labels && labels->OnStandardOutput() ? stderr : stdout;
    if (options.json) {
        std::fprintf(report, "%s\n", cli::JsonReport(outcome, figures, warnings).c_str());
    } else if (!options.quiet) {
        std::fputs(cli::Summary(outcome, figures, passes, warnings).c_str(), report);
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
        return UsageError(parsed.error);
    case cli::Action::Run:
        break;
    }
    if (parsed.options.revertLabels) {
        return cli::Revert(parsed.options);
    }
    cli::Options options = parsed.options;
    if (const auto error = cli::FindNamedPreset(options)) {
        return UsageError(*error);
    }
    return Run(options);
}
