// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One pass of a job: what every kind of pass is given, what it reports to the job that runs it,
// and what it returns. The job runs its passes in sequence, each reading the output of the one
// before (the source for the first); the output of the last becomes the result.

#include "engine/JobStatus.h"
#include "engine/RepairObserver.h"
#include "platform/ByteStream.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

// The job as a pass sees it. Called on the job's thread only.
class PassHost
{
public:
    virtual ~PassHost() = default;

    // Opens path for reading ("rb") or writing ("w+b"); when that fails, has shown message (its
    // "%s" replaced by path) with the system's reason and returns null. Open every file of a pass
    // through this: the job decides which output must reach the disk before it replaces the target.
    virtual std::unique_ptr<platform::ByteStream>
    OpenFileOrReport(const std::string& path, const char* mode, const char* message) = 0;

    // Shows a failure's message (with the error icon); the pass then returns Failed.
    virtual void ShowFailure(const std::string& text) = 0;
    // The same with a second part: what was found (shown as the message's detail).
    virtual void ShowFailure(const std::string& text, const std::string& detail) = 0;

    // True once the user has asked the job to stop. A pass looks at it before each progress
    // posting and returns Aborted when it is set.
    virtual bool AbortRequested() const = 0;

    // Whole frames in the pass's input: set once, before the pass's first posting.
    virtual void SetFrameCount(std::uint32_t frames) = 0;

    // A progress posting: the frame about to be read (counted from 1) and the pops found so far
    // in each channel. It does not wait for the main thread; post about once per second of audio.
    virtual void
    PostProgress(std::uint32_t frame, std::uint32_t leftPops, std::uint32_t rightPops) = 0;

    // The pass's last posting, with the same figures where it stopped; it waits until shown.
    // Every pass that has set its frame count ends with it, aborted or not.
    virtual void
    PostPassEnd(std::uint32_t frame, std::uint32_t leftPops, std::uint32_t rightPops) = 0;
};

// What one run of a pass works on.
struct PassContext
{
    std::string inputPath;   // a WAV file the job has validated (a FLAC one for the decoding
                             // stage); it may have changed since
    std::string outputPath;  // created by the pass: a complete WAV file of the same format
                             // (a FLAC one for the encoding stage)
    int number;              // the pass's place in the job (1 to 3): the tag of its repairs
    RepairObserver* repairs; // told of every frame range redrawn, as made; may be null
    PassHost& host;
    // A WAV file whose other chunks the output carries around its samples (wave/KeptChunks.h);
    // empty for none. The job names the source here for the pass whose output is the target.
    std::string keptChunksFrom = {};
};

// A kind of pass. Run is called once per job on the job's thread. Done and Aborted leave the
// output closed and in place (the job deletes an aborted one); Failed has shown its message
// through the host.
class Pass
{
public:
    virtual ~Pass() = default;
    virtual PassResult Run(const PassContext& context) = 0;
};

} // namespace engine
