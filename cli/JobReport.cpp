#include "cli/JobReport.h"

namespace cli {

namespace {

std::string Pops(std::uint64_t n)
{
    return std::to_string(n) + (n == 1 ? " pop" : " pops");
}

} // namespace

JobRecorder::JobRecorder(engine::StatusRoutine& next, std::function<void(engine::JobStatus)> shown)
    : next_(next)
    , shown_(std::move(shown))
{}

void JobRecorder::ShowJobStatus(engine::TFilterThread& job)
{
    const engine::JobStatus status = job.Status;
    const int pass = static_cast<int>(status);
    if (pass >= 1 && pass <= engine::kMaxPasses) {
        passes_[static_cast<std::size_t>(pass - 1)] =
            PassFigures{pass, job.FrameCount, job.LeftPops, job.RightPops};
    }
    next_.ShowJobStatus(job);
    if (engine::IsFinal(status)) {
        finished_ = true;
        outcome_ = status;
    }
    if (shown_) {
        shown_(status);
    }
}

std::vector<PassFigures> JobRecorder::Passes() const
{
    std::vector<PassFigures> passes;
    for (const PassFigures& figures : passes_) {
        if (figures.pass != 0) {
            passes.push_back(figures);
        }
    }
    return passes;
}

LabelWriter::LabelWriter(std::FILE* out, std::uint32_t sampleRate)
    : out_(out)
    , sampleRate_(sampleRate)
{}

void LabelWriter::Repaired(int pass, int channel, std::uint32_t first, std::uint32_t last)
{
    const std::string line = LabelLine(pass, channel, first, last, sampleRate_);
    if (std::fputs(line.c_str(), out_) < 0) {
        ok_ = false;
    }
}

std::string OutcomeName(engine::JobStatus outcome)
{
    switch (outcome) {
    case engine::JobStatus::Complete:
        return "complete";
    case engine::JobStatus::Aborted:
        return "aborted";
    default:
        return "error";
    }
}

std::string JsonReport(engine::JobStatus outcome, const std::vector<PassFigures>& passes)
{
    std::string json = "{\"status\":\"" + OutcomeName(outcome) + "\",\"passes\":[";
    for (std::size_t i = 0; i < passes.size(); ++i) {
        const PassFigures& p = passes[i];
        json += (i == 0 ? "" : ",");
        json += "{\"pass\":" + std::to_string(p.pass) + ",\"frames\":" + std::to_string(p.frames) +
                ",\"left\":" + std::to_string(p.left) + ",\"right\":" + std::to_string(p.right) +
                "}";
    }
    return json + "]}";
}

std::string Summary(engine::JobStatus outcome,
                    const std::vector<PassFigures>& passes,
                    const std::array<engine::PassParameters, engine::kMaxPasses>& parameters)
{
    std::uint64_t left = 0;
    std::uint64_t right = 0;
    for (const PassFigures& p : passes) {
        left += p.left;
        right += p.right;
    }
    std::string text;
    switch (outcome) {
    case engine::JobStatus::Complete:
        text = "Complete: " + Pops(left) + " found in the left channel, " + std::to_string(right) +
               " in the right.\n";
        break;
    case engine::JobStatus::Aborted:
        text = "Aborted: the target was not written.\n";
        break;
    default:
        text = "Error: the target was not written.\n";
        break;
    }
    for (const PassFigures& p : passes) {
        const engine::PassParameters& q = parameters[static_cast<std::size_t>(p.pass - 1)];
        text += "  pass " + std::to_string(p.pass) + " (" + std::to_string(q.Shoulders) + "," +
                std::to_string(q.PopWindow) + "," + std::to_string(q.Sensitivity) +
                "): " + std::to_string(p.frames) + " frames, " + Pops(p.left) + " left, " +
                std::to_string(p.right) + " right\n";
    }
    return text;
}

} // namespace cli
