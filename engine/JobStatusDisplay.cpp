// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/JobStatusDisplay.h"

#include "engine/ExactScale.h"

#include <algorithm>
#include <limits>

namespace engine {

namespace {

// The bar works on 0..32767 at most however long the file: frames times a float scale, cut.
std::uint32_t BarUnits(std::uint32_t frames, float scale)
{
    const std::uint64_t units = ExactScale(scale).TruncatedProduct(frames);
    // Clamping before the cast keeps a huge product at the 32-bit limit; a bare cast would drop
    // the high bits and make the bar jump back.
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(units, std::numeric_limits<std::uint32_t>::max()));
}

const char* StageText(JobStatus s)
{
    switch (s) {
    case JobStatus::Pass1:
        return "Pass 1";
    case JobStatus::Pass2:
        return "Pass 2";
    case JobStatus::Pass3:
        return "Pass 3";
    case JobStatus::Thumps:
        return "Thumps";
    case JobStatus::Crackle:
        return "Crackle";
    case JobStatus::ModelFill:
        return "Model fill";
    default:
        return "";
    }
}

} // namespace

JobStatusDisplay::JobStatusDisplay(JobStatusView& view)
    : view_(view)
{}

void JobStatusDisplay::ShowJobStatus(const JobProgress& progress)
{
    const JobStatus s = progress.Status;
    if (s != LastShownStatus) {
        switch (s) {
        case JobStatus::Pass1:
        case JobStatus::Pass2:
        case JobStatus::Pass3:
        case JobStatus::Thumps:
        case JobStatus::Crackle:
        case JobStatus::ModelFill:
            if (LastShownStatus == JobStatus::None || LastShownStatus == JobStatus::Decoding) {
                // The job's first pass: the bar runs once across all its passes, each reading
                // as many frames as the first (a FLAC source's decoding had a bar of its own).
                const std::uint32_t n =
                    progress.FrameCount * static_cast<std::uint32_t>(progress.PassCount);
                // An input without a whole frame has nothing to scale: an empty bar.
                ProgressScale = n == 0 ? 0.0f : RoundToFloat(32767, n);
                view_.SetProgressMaximum(BarUnits(n, ProgressScale));
            } else {
                DoneFrames += LastFrame;
                DoneLeftPops += LastLeftPops;
                DoneRightPops += LastRightPops;
            }
            view_.SetStageText(StageText(s));
            FiguresArePops = s != JobStatus::ModelFill;
            break;
        case JobStatus::Decoding:
        case JobStatus::Encoding:
            // Each stage of a FLAC job fills the bar on its own, and the pops of the passes
            // before stay shown.
            DoneLeftPops += s == JobStatus::Encoding ? LastLeftPops : 0;
            DoneRightPops += s == JobStatus::Encoding ? LastRightPops : 0;
            DoneFrames = 0;
            ProgressScale =
                progress.FrameCount == 0 ? 0.0f : RoundToFloat(32767, progress.FrameCount);
            view_.SetProgressMaximum(BarUnits(progress.FrameCount, ProgressScale));
            view_.SetStageText(s == JobStatus::Decoding ? "Decoding" : "Encoding");
            break;
        case JobStatus::Saving:
            view_.SetStageText("Saving");
            break;
        case JobStatus::Aborted:
        case JobStatus::Error:
        case JobStatus::Complete:
            view_.SetStageText(s == JobStatus::Aborted ? "Aborted"
                               : s == JobStatus::Error ? "Error"
                                                       : "Complete");
            view_.SetStageColour(s == JobStatus::Aborted ? PanelColour::Aborted
                                 : s == JobStatus::Error ? PanelColour::Error
                                                         : PanelColour::Complete);
            view_.UpdateGoButton();
            view_.SetExitEnabled(true);
            view_.SetAbortEnabled(false);
            LastShownStatus = JobStatus::None;
            FiguresArePops = true;
            DoneFrames = 0;
            DoneLeftPops = 0;
            DoneRightPops = 0;
            return;
        case JobStatus::None:
            break;
        }
        if (s != JobStatus::None) {
            LastShownStatus = s;
        }
    }
    const std::uint32_t left = FiguresArePops ? progress.LeftPops : 0;
    const std::uint32_t right = FiguresArePops ? progress.RightPops : 0;
    if (s != JobStatus::None) {
        LastFrame = progress.CurrentFrame;
        LastLeftPops = left;
        LastRightPops = right;
    }
    view_.SetProgressPosition(BarUnits(DoneFrames + progress.CurrentFrame, ProgressScale));
    view_.SetPopCounts(DoneLeftPops + left, DoneRightPops + right);
}

} // namespace engine
