// tamrel-cli: one processing job from the command line, on the same job, status routine and
// main-thread dispatch as the window.

#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "cli/JobReport.h"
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

// Ctrl-C and SIGTERM ask the job to abort; a second one ends the program the usual way, for a
// job that cannot get to its next check step (a long copy while saving, say).
void CatchAbortSignals()
{
    struct sigaction action
    {
    };

    action.sa_handler = RequestAbort;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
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
    if (options.tempDirectory) {
        platform::SetTempDirectory(*options.tempDirectory);
    }
    const std::int32_t sampleRate = SourceSampleRate(options.source);
    const auto passes = cli::ResolvePasses(options, sampleRate);

    std::FILE* labels = nullptr;
    if (options.labelsPath) {
        labels = std::fopen(options.labelsPath->c_str(), "w");
        if (labels == nullptr) {
            std::fprintf(stderr,
                         "tamrel-cli: can't create the labels file \"%s\": %s\n",
                         options.labelsPath->c_str(),
                         std::strerror(errno));
            return cli::kExitError;
        }
    }
    cli::LabelWriter labelWriter(labels, static_cast<std::uint32_t>(sampleRate));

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
    auto* job = new engine::TFilterThread(options.passCount,
                                          engine::kSensitivityMax,
                                          passes.data(),
                                          options.source,
                                          options.target,
                                          recorder,
                                          labels != nullptr ? &labelWriter : nullptr);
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
    if (labels != nullptr) {
        const bool closed = std::fclose(labels) == 0;
        const bool written = labelWriter.Ok() && closed;
        if (outcome != engine::JobStatus::Complete) {
            // Labels of a job that did not complete would describe a target that was not written.
            std::remove(options.labelsPath->c_str());
        } else if (!written) {
            std::fprintf(stderr,
                         "tamrel-cli: error writing the labels file \"%s\"\n",
                         options.labelsPath->c_str());
            exitCode = cli::kExitError;
        }
    }
    const auto figures = recorder.Passes();
    if (options.json) {
        std::printf("%s\n", cli::JsonReport(outcome, figures).c_str());
    } else if (!options.quiet) {
        std::fputs(cli::Summary(outcome, figures, passes).c_str(), stdout);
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
    case cli::Action::UsageError:
        std::fprintf(stderr,
                     "tamrel-cli: %s\nTry 'tamrel-cli --help' for more information.\n",
                     parsed.error.c_str());
        return cli::kExitUsage;
    case cli::Action::Run:
        break;
    }
    if (parsed.options.revertLabels) {
        return cli::Revert(parsed.options);
    }
    return Run(parsed.options);
}
