// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/JobReport.h"

#include "cli/Messages.h"
#include "platform/Utf8.h"

#include <cerrno>
#include <cstdio>

namespace cli {

namespace {

std::string Frames(std::uint64_t n)
{
    return std::to_string(n) + (n == 1 ? messages::kOneFrame : messages::kFrames);
}

void AppendUnicodeEscape(std::string& out, unsigned code)
{
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", code);
    out += escape;
}

// A JSON string's contents: quotes, backslashes and control characters escaped. A file name
// need not be UTF-8, which JSON text must be: each byte that is not part of a well-formed
// sequence becomes the lone surrogate U+DC80 to U+DCFF of its value, as Python's
// "surrogateescape" reads names, so that os.fsencode gives the name's bytes back.
std::string JsonEscaped(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::size_t length = platform::Utf8Length(text, i);
        if (length == 0) {
            AppendUnicodeEscape(out, 0xDC00u + b);
            ++i;
            continue;
        }
        if (b == '"' || b == '\\') {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b < 0x20) {
            AppendUnicodeEscape(out, b);
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    return out;
}

} // namespace

std::string Pops(std::uint64_t n)
{
    return std::to_string(n) + (n == 1 ? messages::kOnePop : messages::kPops);
}

std::string JsonString(const std::string& text)
{
    return "\"" + JsonEscaped(text) + "\"";
}

std::string JsonStrings(const std::vector<std::string>& texts)
{
    std::string json = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        json += (i == 0 ? "" : ",") + JsonString(texts[i]);
    }
    return json + "]";
}

JobRecorder::JobRecorder(engine::StatusRoutine& next, std::function<void(engine::JobStatus)> shown)
    : next_(next)
    , shown_(std::move(shown))
{}

void JobRecorder::ShowJobStatus(const engine::JobProgress& progress)
{
    const engine::JobStatus status = progress.Status;
    const int pass = static_cast<int>(status);
    if (pass >= 1 && pass <= static_cast<int>(passes_.size())) {
        // The frame the pass is about to read follows those it has processed.
        const std::uint32_t processed = progress.CurrentFrame == 0 ? 0 : progress.CurrentFrame - 1;
        passes_[static_cast<std::size_t>(pass - 1)] =
            PassFigures{pass, processed, progress.LeftPops, progress.RightPops};
        if (pass == 1) {
            promised_ = progress.FrameCount;
        }
    }
    // Any later stage than pass 1 but the job's end shows that pass 1 read all it could.
    if (passes_[0].pass != 0 && status != engine::JobStatus::Pass1 && !engine::IsFinal(status)) {
        firstPassEnded_ = true;
    }
    next_.ShowJobStatus(progress);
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

std::optional<SourceLength> JobRecorder::Length() const
{
    if (!firstPassEnded_) {
        return std::nullopt;
    }
    return SourceLength{promised_, passes_[0].frames};
}

LabelWriter::LabelWriter(std::FILE* out, std::uint32_t sampleRate)
    : out_(out)
    , sampleRate_(sampleRate)
{}

void LabelWriter::Repaired(int pass, int channel, std::uint32_t first, std::uint32_t last)
{
    const std::string line = LabelLine(pass, channel, first, last, sampleRate_);
    if (error_ == 0 && std::fputs(line.c_str(), out_) < 0) {
        error_ = errno != 0 ? errno : EIO;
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

std::string ShortSourceWarning(const SourceLength& length)
{
    return messages::Format(messages::kShortSource,
                            {Frames(length.promised), std::to_string(length.held)});
}

std::string JsonOutcome(engine::JobStatus outcome,
                        const std::vector<PassFigures>& passes,
                        const std::vector<std::string>& warnings,
                        const std::vector<std::string>& messages)
{
    std::string json = "\"status\":\"" + OutcomeName(outcome) + "\",\"passes\":[";
    for (std::size_t i = 0; i < passes.size(); ++i) {
        const PassFigures& p = passes[i];
        json += (i == 0 ? "" : ",");
        json += "{\"pass\":" + std::to_string(p.pass) + ",\"frames\":" + std::to_string(p.frames) +
                ",\"left\":" + std::to_string(p.left) + ",\"right\":" + std::to_string(p.right) +
                "}";
    }
    return json + "],\"warnings\":" + JsonStrings(warnings) +
           ",\"messages\":" + JsonStrings(messages);
}

std::string JsonReport(engine::JobStatus outcome,
                       const std::vector<PassFigures>& passes,
                       const std::vector<std::string>& warnings,
                       const std::vector<std::string>& messages)
{
    return "{" + JsonOutcome(outcome, passes, warnings, messages) + "}";
}

std::string OutcomeLine(engine::JobStatus outcome, const std::vector<PassFigures>& passes)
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
        text = messages::Format(messages::kCompleteSummary, {Pops(left), std::to_string(right)});
        break;
    case engine::JobStatus::Aborted:
        text = messages::kAbortedSummary;
        break;
    default:
        text = messages::kErrorSummary;
        break;
    }
    return text;
}

std::string Summary(engine::JobStatus outcome,
                    const std::string& startingPoint,
                    const std::vector<PassFigures>& passes,
                    const std::array<engine::PassParameters, engine::kMaxPasses>& parameters,
                    const std::vector<std::string>& warnings,
                    std::int32_t thumpStrength)
{
    std::string text = OutcomeLine(outcome, passes) + '\n';
    if (!passes.empty()) {
        text += "  " + startingPoint + '\n';
    }
    const int firstDetection = thumpStrength != engine::RestorationPasses::kOff ? 2 : 1;
    for (const PassFigures& p : passes) {
        if (p.pass < firstDetection) {
            text += messages::Format(messages::kThumpPassSummary,
                                     {std::to_string(p.pass),
                                      std::to_string(thumpStrength),
                                      std::to_string(p.frames),
                                      Pops(p.left),
                                      std::to_string(p.right)}) +
                    '\n';
            continue;
        }
        const engine::PassParameters& q =
            parameters[static_cast<std::size_t>(p.pass - firstDetection)];
        text += messages::Format(messages::kPassSummary,
                                 {std::to_string(p.pass),
                                  std::to_string(q.Shoulders),
                                  std::to_string(q.PopWindow),
                                  std::to_string(q.Sensitivity),
                                  std::to_string(p.frames),
                                  Pops(p.left),
                                  std::to_string(p.right)}) +
                '\n';
    }
    for (const std::string& warning : warnings) {
        text += messages::kWarning + warning + '\n';
    }
    return text;
}

} // namespace cli
