// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/JobStatus.h"
#include "engine/PassParameters.h"
#include "engine/RepairObserver.h"
#include "engine/RestorationPasses.h"
#include "engine/StatusRoutine.h"
#include "review/Labels.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// What one pass last posted: the frames it has processed and its own pop counts (for the model
// fill, the spans it redrew: runs of samples it changed).
struct PassFigures
{
    int pass = 0; // its stage: 1 to 3 for a detection pass, JobStatus::Thumps, Crackle, ModelFill
    std::uint32_t frames = 0;
    std::uint32_t left = 0;
    std::uint32_t right = 0;

    // Whether its counts are pops found. The model fill's spans are the detection passes'
    // repairs drawn again, which their pops already count.
    bool FindsPops() const { return pass != static_cast<int>(engine::JobStatus::ModelFill); }

    friend bool operator==(const PassFigures&, const PassFigures&) = default;
};

// A source's length in frames: as its header gives it, and as the file holds it.
struct SourceLength
{
    std::uint32_t promised = 0;
    std::uint32_t held = 0;
};

// Stands in front of the status routine: keeps each pass's figures (the status routine itself
// only keeps totals), forwards every posting, then calls shown. Main thread only, like every
// status routine.
class JobRecorder : public engine::StatusRoutine
{
public:
    JobRecorder(engine::StatusRoutine& next, std::function<void(engine::JobStatus)> shown);

    void ShowJobStatus(const engine::JobProgress& progress) override;

    // Whether the final posting has been shown; after it the job object is gone.
    bool Finished() const { return finished_; }

    engine::JobStatus Outcome() const { return outcome_; }

    // The passes that posted, in the order they ran (PassFigures::pass: the stage, 1 to 3 for
    // the detection passes, then the model-based ones).
    std::vector<PassFigures> Passes() const;

    // The frames the source's header promised and those the first pass found, once it has run to
    // its end (a later stage has posted); nullopt before.
    std::optional<SourceLength> Length() const;

private:
    engine::StatusRoutine& next_;
    std::function<void(engine::JobStatus)> shown_;
    // Every pass that posted, in the order they ran, tagged with its stage.
    std::vector<PassFigures> passes_;
    std::uint32_t promised_ = 0; // the first pass's frame count, from the source's header
    bool firstPassEnded_ = false;
    bool finished_ = false;
    engine::JobStatus outcome_ = engine::JobStatus::None;
};

// One label line; the format is shared with the review window, which reads it back.
using review::LabelLine;

// Writes every repair as a label line as it happens, so the spans of a long file need no
// memory. Runs on the job's thread.
class LabelWriter : public engine::RepairObserver
{
public:
    // channels: the source's, so that a mono source's labels name its one channel "mono".
    LabelWriter(std::FILE* out, std::uint32_t sampleRate, int channels);

    void Repaired(int pass, int channel, std::uint32_t first, std::uint32_t last) override;

    // False once a write failed; error() is then its errno.
    bool Ok() const { return error_ == 0; }

    int error() const { return error_; }

private:
    std::FILE* out_;
    std::uint32_t sampleRate_;
    int channels_;
    int error_ = 0;
};

// "complete", "error" or "aborted".
std::string OutcomeName(engine::JobStatus outcome);

// The warning for a source that holds fewer frames than its header promises.
std::string ShortSourceWarning(const SourceLength& length);

// text as a JSON string, quotes included; a byte that is not UTF-8 as "\udcXX" (XX its value).
std::string JsonString(const std::string& text);

// A list of JSON strings: ["...",...].
std::string JsonStrings(const std::vector<std::string>& texts);

// The members of a job's JSON report without the braces, the same for a single job and for
// each file of a batch: "status":"complete","passes":[{"pass":1,"frames":F,"left":L,"right":R},
// ...],"warnings":[...],"messages":[...] (messages: every line shown on standard error for it).
// A mono source's passes have one count, "mono":M, in place of "left" and "right".
std::string JsonOutcome(engine::JobStatus outcome,
                        const std::vector<PassFigures>& passes,
                        bool mono,
                        const std::vector<std::string>& warnings,
                        const std::vector<std::string>& messages);

// {JsonOutcome}: a single job's report.
std::string JsonReport(engine::JobStatus outcome,
                       const std::vector<PassFigures>& passes,
                       bool mono,
                       const std::vector<std::string>& warnings,
                       const std::vector<std::string>& messages);

// The outcome with the pops of all passes that find pops (PassFigures::FindsPops), without a line
// break, e.g. "Complete: 3 pops found in the left channel, 2 in the right." or, for a mono
// source, "Complete: 3 pops found in the mono channel."
std::string
OutcomeLine(engine::JobStatus outcome, const std::vector<PassFigures>& passes, bool mono);

// "1 pop", "2 pops".
std::string Pops(std::uint64_t n);

// "3 pops found in the left channel, 2 in the right."
std::string StereoPops(std::uint64_t left, std::uint64_t right);

// "3 pops found in the mono channel."
std::string MonoPops(std::uint64_t pops);

// A few lines for a person: the outcome with the pops of all passes, then when a pass ran the
// line startingPoint (what the passes start from) and one line per pass (with one count for a
// mono source), then one line per warning. A model-based pass's line gives its strength from
// restoration; the model fill's line the spans it redrew.
std::string Summary(engine::JobStatus outcome,
                    const std::string& startingPoint,
                    const std::vector<PassFigures>& passes,
                    bool mono,
                    const std::array<engine::PassParameters, engine::kMaxPasses>& parameters,
                    const std::vector<std::string>& warnings,
                    const engine::RestorationPasses& restoration = {});

} // namespace cli
