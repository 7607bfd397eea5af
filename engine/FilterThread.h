// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DetectionSpans.h"
#include "engine/JobRequest.h"
#include "engine/JobStatus.h"
#include "engine/Pass.h"
#include "engine/PassParameters.h"
#include "engine/RepairObserver.h"
#include "engine/RestorationPasses.h"
#include "engine/StatusRoutine.h"
#include "flac/FlacFormat.h"
#include "platform/ByteStream.h"
#include "platform/Services.h"
#include "platform/Thread.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// One processing job: validates the source, runs its chain of passes (a crackle pass and a thump
// pass when asked for, then one to three detection passes) that hand the audio on through
// temporary files, and puts the result in place under the target name. It
// reports through the status routine and ends with exactly one final posting (Aborted, Error or
// Complete). The progress fields below are the job's own, written on its thread; each posting
// hands the status routine a copy of them.
class TFilterThread : public platform::Thread, public PassHost
{
public:
    // Copies the request and starts the job on its own thread; the object frees itself when the
    // job has ended. After the final posting its creator must not touch it again.
    TFilterThread(JobRequest request, StatusRoutine& status, RepairObserver* repairs = nullptr);

    // The same job, not started and owned by the caller, for running its steps on the caller's
    // thread (tests, benchmarks).
    static std::unique_ptr<TFilterThread>
    Prepare(JobRequest request, StatusRoutine& status, RepairObserver* repairs = nullptr);

    // Runs the whole job on the calling thread (a prepared job only).
    void RunHere() { Execute(); }

    // Sets Status, then runs the status routine on the main thread and waits for it.
    void PostStatus(JobStatus status);

    // The stage and the running pass's progress as they stand: what a posting shows.
    JobProgress Progress() const;

    // Sets the running pass's progress fields (the frame about to be read, the pops so far) and
    // posts a copy to the status routine without waiting for the main thread: at most one such
    // posting is on its way, and the next waits until it has been shown.
    // Between a pass's frames only; the pass ends with a posting that waits (PostPassEnd).
    void
    PostProgress(std::uint32_t frame, std::uint32_t leftPops, std::uint32_t rightPops) override;
    void PostPassEnd(std::uint32_t frame, std::uint32_t leftPops, std::uint32_t rightPops) override;

    void SetFrameCount(std::uint32_t frames) override { FrameCount = frames; }

    bool AbortRequested() const override { return Terminated(); }

    void ShowFailure(const std::string& text) override;
    void ShowFailure(const std::string& text, const std::string& detail) override;

    // Opens path for reading ("rb") or writing ("w+b"); when that fails, shows message (its
    // "%s" replaced by path) with the system's reason and the error icon, and returns null.
    // The last pass's output, when it is to be renamed into the target's place, is written back
    // early (ByteStream::WriteBackEarly): it is synced before it replaces the target. The other
    // passes' outputs are deleted soon and need never reach the disk.
    std::unique_ptr<platform::ByteStream>
    OpenFileOrReport(const std::string& path, const char* mode, const char* message) override;

    // One detection-and-repair run (engine::FilterPass) from input to a new output, as the pass
    // that Status names. Done and Aborted leave the output closed and in place; Failed has shown
    // its message.
    PassResult FilterPass(const std::string& inputPath,
                          const std::string& outputPath,
                          const PassParameters& parameters);

    const std::string SourcePath; // as given; opened and shown by this name
    const std::string TargetPath;
    std::string TempPath1;
    std::string TempPath2;
    std::string DecodedPath; // a FLAC source decoded for pass 1
    std::string EncodedPath; // the FLAC result, encoded from the last pass's output

    std::array<PassParameters, kMaxPasses> Passes{};
    const std::int32_t PassCount;        // the detection passes
    const RestorationPasses Restoration; // the model-based passes, run before the others
    JobStatus Status = JobStatus::None;
    std::uint32_t FrameCount = 0;   // whole frames in the running pass's input
    std::uint32_t CurrentFrame = 0; // the frame the running pass is about to read
    std::uint32_t LeftPops = 0;     // pops found so far by the running pass
    std::uint32_t RightPops = 0;

protected:
    void Execute() override;

private:
    TFilterThread(bool start, JobRequest request, StatusRoutine& status, RepairObserver* repairs);

    struct ChainedPass
    {
        JobStatus stage; // posted while it runs, and the tag of its repairs
        std::unique_ptr<Pass> pass;
        RepairObserver* repairs; // told of its repairs; null for none to tell
    };

    JobStatus RunJob();
    // The passes the job runs in order: the crackle pass and the thump pass where asked for,
    // then one for each detection pass. Both model-based passes come before the detection
    // passes, as measured on real music with known damage: after them the crackle pass loses
    // more than half its gain (their false repairs on onsets and transients reach its model as
    // the music it fits) and the thump pass most of its own (a detection pass redraws a
    // thump's onset as a line and leaves the body, which no longer has an onset to be found
    // by). Crackle before thumps gained a little more on crackle and on mixed damage than the
    // other way round, and lost as little on thumps. The model fill, where asked for, comes
    // last: it redraws what the detection passes repaired, told to it by spans, which passes
    // their repairs on.
    std::vector<ChainedPass> PassChain(DetectionSpans& spans) const;
    // Whether PassChain holds the model fill: floating-point samples keep the lines.
    bool ModelFillRuns() const;
    // How many passes PassChain holds.
    std::int32_t ChainLength() const;
    bool CheckStrengths();
    JobStatus Validate();
    // Validate's part for a source with the FLAC signature.
    JobStatus ValidateFlac(platform::ByteStream& source);
    // A FLAC source into DecodedPath; None when done, else the job's outcome.
    JobStatus DecodeSource(flac::Tags& tags);
    // The last pass's output into EncodedPath, which becomes the result; None when done.
    JobStatus EncodeResult(const std::string& input, const flac::Tags& tags, bool resultStaysHere);
    // What the source takes up as a WAV file: the passes' temporary files are as large.
    std::uint64_t WavSizeOfSource() const;
    JobStatus CheckTarget();
    // sourceSize: the source as a WAV file.
    JobStatus CheckDiskSpace(std::uint64_t sourceSize);
    JobStatus Save(const std::string& result);
    bool NameTempFile(std::string& path);
    // Deletes a pass's temporary input once the pass has ended.
    void RemoveTempInput(const std::string& path);
    void Show(const std::string& text, platform::MessageIcon icon);
    void Show(const std::string& text, const std::string& detail, platform::MessageIcon icon);
    void ShowStatus();
    // Sets the progress fields for the next posting, once the last one posted has been shown: the
    // postings of a fast pass must not pile up before a slow main thread.
    void SetProgress(std::uint32_t frame, std::uint32_t leftPops, std::uint32_t rightPops);
    void WaitForShownProgress();

    StatusRoutine& status_;
    RepairObserver* repairs_;
    bool overwrite_ = false;   // the user agreed to replace the source
    bool floatSource_ = false; // set once the source is validated
    // Set once the source is validated: its format when it is a FLAC file.
    std::optional<flac::StreamFormat> flacSource_;
    const bool flacTarget_; // the target's name ends in ".flac", in any letter case
    // The running pass's output when it is the result and lies on the target's file system (a
    // result on another one is copied there, and the copy is written back early instead).
    std::string resultOutput_;
    // The temporary directory as it was when the job was made: a change in the Options dialog
    // while the job runs reaches the next job only.
    const std::string tempDirectory_;
    const std::uint32_t defaultsSampleRate_;
    const std::array<bool, kMaxPasses> passAtDefaults_;
    const bool keepChunks_;
    std::mutex progressGuard_;
    std::condition_variable progressShown_;
    bool progressPending_ = false; // a progress posting is on its way to the main thread
};

} // namespace engine
