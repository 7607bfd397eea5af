// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Batch.h"

#include "cli/AbortSignals.h"
#include "cli/BatchPlan.h"
#include "cli/BatchReport.h"
#include "cli/BatchServices.h"
#include "cli/Console.h"
#include "cli/JobSetup.h"
#include "cli/Messages.h"
#include "cli/PresetOption.h"
#include "cli/ToolLine.h"
#include "engine/FilterThread.h"
#include "engine/JobStatusDisplay.h"
#include "platform/FileServices.h"
#include "platform/MainThreadQueue.h"
#include "platform/Services.h"
#include "platform/Thread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <list>
#include <sched.h>
#include <thread>

namespace cli {

namespace {

// One job of the batch while it runs. Its status routine runs on the main thread, as a single
// job's does; its thread sees its services only.
struct RunningJob
{
    RunningJob(platform::MainThreadQueue& queue,
               Console& console,
               const BatchItem& item,
               bool assumeYes)
        : item(item)
        , services(queue, console, item.source, assumeYes)
        , view(console, false)
        , display(view)
        , recorder(display, nullptr)
    {}

    const BatchItem item;
    BatchJobServices services;
    // Never drawn: the progress lines of jobs running at once would overwrite each other.
    ProgressLine view;
    engine::JobStatusDisplay display;
    JobRecorder recorder;
    engine::TFilterThread* thread = nullptr; // alive until the recorder has seen the final posting
    bool terminateSent = false;
    int channels = 0; // the source's, once its format has been read
};

class Batch
{
public:
    Batch(const Options& options, std::vector<BatchItem> items)
        : options_(options)
        , items_(std::move(items))
        , runWarnings_(IgnoredOptions(options))
        , console_(stderr)
    {
        totals_.files = items_.size();
    }

    int Run()
    {
        if (!options_.json && !options_.quiet) {
            std::printf("%s\n",
                        messages::Format(messages::kBatchFrom, {StartingPoint(options_)}).c_str());
            for (const std::string& warning : runWarnings_) {
                std::printf("%s%s\n", messages::kWarning, warning.c_str());
            }
        }
        const auto jobs = static_cast<std::size_t>(options_.jobs.value_or(DefaultJobCount()));
        const auto& abortRequested = AbortRequested();
        std::size_t next = 0;
        for (;;) {
            while (!abortRequested.load() && running_.size() < jobs && next < items_.size()) {
                Start(items_[next++]);
            }
            if (running_.empty()) {
                break;
            }
            queue_.RunPending(std::chrono::milliseconds(50));
            LeaveOnSecondAbort();
            Collect();
            if (abortRequested.load()) {
                for (RunningJob& job : running_) {
                    // Only a job whose final posting has not run yet is still alive.
                    if (!job.terminateSent && !job.recorder.Finished()) {
                        job.thread->Terminate();
                        job.terminateSent = true;
                    }
                }
            }
        }
        platform::Thread::WaitForAll();
        if (options_.json) {
            std::printf("%s\n", TotalJson(totals_).c_str());
        } else if (!options_.quiet) {
            std::printf("%s\n", TotalLine(totals_).c_str());
        }
        const int exitCode = BatchExitCode(totals_);
        return std::fflush(stdout) == 0 ? exitCode : kExitError;
    }

private:
    void Start(const BatchItem& item)
    {
        RunningJob& job = running_.emplace_back(queue_, console_, item, options_.assumeYes);
        if (item.targetIsSource && !options_.assumeYes) {
            job.services.Say(messages::Format(messages::kBatchTargetIsSource, {item.target}));
            Report(job, engine::JobStatus::Error);
            running_.pop_back();
            return;
        }
        JobSetup setup = SetUpJob(options_, item.source, item.target);
        job.channels = setup.channels;
        // The job's thread takes over these services for its whole life.
        const platform::ThreadServicesScope services(job.services);
        job.thread = new engine::TFilterThread(std::move(setup.request), job.recorder);
    }

    // Reports and forgets the jobs whose final posting has been shown.
    void Collect()
    {
        for (auto it = running_.begin(); it != running_.end();) {
            if (it->recorder.Finished()) {
                Report(*it, it->recorder.Outcome());
                it = running_.erase(it);
            } else {
                ++it;
            }
        }
    }

    void Report(const RunningJob& job, engine::JobStatus outcome)
    {
        FileResult result;
        result.source = job.item.source;
        result.target = job.item.target;
        result.outcome = outcome;
        result.channels = job.channels;
        result.passes = job.recorder.Passes();
        result.messages = job.services.Shown();
        std::vector<std::string> fileWarnings;
        if (const auto length = job.recorder.Length(); length && length->held < length->promised) {
            fileWarnings.push_back(ShortSourceWarning(*length));
        }
        result.warnings = runWarnings_;
        result.warnings.insert(result.warnings.end(), fileWarnings.begin(), fileWarnings.end());
        totals_.Add(result);
        if (options_.json) {
            std::printf("%s\n", FileJson(result).c_str());
        } else if (!options_.quiet) {
            std::fputs(FileLines(result, fileWarnings).c_str(), stdout);
        }
        // A reader at the other end of a pipe sees each file as it ends.
        std::fflush(stdout);
    }

    const Options& options_;
    const std::vector<BatchItem> items_;
    const std::vector<std::string> runWarnings_;
    Console console_;
    platform::MainThreadQueue queue_;
    std::list<RunningJob> running_; // a list: the jobs keep their address while others end
    BatchTotals totals_;
};

} // namespace

int DefaultJobCount()
{
    cpu_set_t usable;
    if (::sched_getaffinity(0, sizeof usable, &usable) == 0) {
        return std::max(1, CPU_COUNT(&usable));
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int RunBatch(const Options& options)
{
    const std::string& directory = *options.outputDirectory;
    BatchPlan plan = PlanBatch(options.sources, directory);
    if (!plan.error.empty()) {
        return UsageError(plan.error);
    }
    // Made as mkdir -p makes it, so that a script need not; a refused batch makes nothing.
    if (platform::Files().KindOf(directory) == platform::FileKind::Missing) {
        std::error_code error;
        std::filesystem::create_directories(directory, error);
        if (error) {
            return Failure(
                messages::Format(messages::kBatchCantMakeFolder, {directory, error.message()}));
        }
    }
    if (!platform::Files().DirectoryExists(directory)) {
        return Failure(messages::Format(messages::kBatchNotAFolder, {directory}));
    }
    return Batch(options, std::move(plan.items)).Run();
}

} // namespace cli
