// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/review/RepairedRecording.h"

#include "engine/FilterThread.h"
#include "platform/Services.h"
#include "review/RepairRecord.h"
#include "tests/support/WavBuilder.h"

#include <stdexcept>

namespace review_test {

namespace {

// Makes a fixture for the review tests by running a real filter job on generated music with
// clicks, and works out the bytes expected once some repairs are undone. MakeRepairedRecording
// writes the source, runs the job on the calling thread with a recorder attached, and returns both
// paths with the recorded repairs. TakenBack then needs only the result's bytes, the source frames
// and the spans.
class NoStatus : public engine::StatusRoutine
{
public:
    // Each report replaces the one before, so after the job this holds its final status.
    void ShowJobStatus(const engine::JobProgress& progress) override { outcome = progress.Status; }

    engine::JobStatus outcome = engine::JobStatus::None;
};

} // namespace

RepairedRecording MakeRepairedRecording(const std::string& directory,
                                        std::uint32_t frames,
                                        const std::vector<std::size_t>& leftClicks,
                                        const std::vector<std::size_t>& rightClicks,
                                        int passes,
                                        std::uint32_t sampleRate)
{
    RepairedRecording recording;
    recording.source = directory + "/source.wav";
    recording.result = directory + "/result.wav";
    recording.sampleRate = sampleRate;
    recording.frames = frames;
    // The source has to be on disk before the job is prepared from its path.
    testing_support::WriteFile(
        recording.source,
        testing_support::CanonicalWav(
            testing_support::MusicWithClicks(frames, leftClicks, rightClicks), sampleRate));

    engine::JobRequest request;
    request.SourcePath = recording.source;
    request.TargetPath = recording.result;
    request.PassCount = passes;
    request.Passes = {engine::PassParameters{150, 15, 75}, {60, 20, 65}, {20, 6, 65}};
    // The job is handed both this and the recorder, so they are declared before it and outlive it.
    NoStatus status;
    review::RepairRecorder recorder;
    // The job's postings must run on this thread, whatever the test program installed.
    platform::Services& previous = platform::CurrentServices();
    platform::InstallServices(nullptr);
    auto job = engine::TFilterThread::Prepare(request, status, &recorder);
    job->RunHere();
    // Put back before the status is checked, so that the throw below does not leave the test
    // program without its own services.
    platform::InstallServices(&previous);
    if (status.outcome != engine::JobStatus::Complete) {
        throw std::runtime_error("the fixture's job did not complete");
    }
    // Taken only after a complete run, so the list covers the whole job.
    recording.repairs = recorder.Take();
    return recording;
}

std::vector<std::uint8_t> TakenBack(const std::vector<std::uint8_t>& result,
                                    const testing_support::Frames& source,
                                    const std::vector<review::Repair>& spans)
{
    std::vector<std::uint8_t> bytes = result;
    for (const review::Repair& r : spans) {
        for (std::uint32_t frame = r.first; frame <= r.last; ++frame) {
            // The stored range starts at 0 while frames count from 1; at() throws for a span
            // beyond the source.
            const auto& [left, right] = source.at(frame - 1);
            const auto sample = static_cast<std::uint16_t>(r.channel == 1 ? left : right);
            // A 44-byte header, then four bytes a frame with left first: the right sample of frame
            // 3 is at 44 + 2 * 4 + 2 = 54. This fits 16-bit stereo only.
            const std::size_t at = 44 + (frame - 1) * 4 + (r.channel == 1 ? 0 : 2);
            // WAV samples are little-endian, so the low byte goes first.
            bytes.at(at) = static_cast<std::uint8_t>(sample);
            bytes.at(at + 1) = static_cast<std::uint8_t>(sample >> 8);
        }
    }
    return bytes;
}

} // namespace review_test
