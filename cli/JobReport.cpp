// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/JobReport.h"

#include "cli/Messages.h"
#include "platform/Utf8.h"

#include <cerrno>
#include <cstdio>

namespace cli {

namespace {

// Collects what a job reports while it runs and words it for people and for JSON. JobRecorder
// stands in front of another status routine: it turns each posting into figures per pass, then
// passes the posting on. Its Passes() and Length() return the figures in the form that Summary,
// JsonReport and ShortSourceWarning take. The text functions keep no state and build on each
// other, with the wording taken from messages. LabelWriter is separate and writes one line per
// repair to a file, remembering the first failure.
std::string Frames(std::uint64_t n)
{
    return std::to_string(n) + (n == 1 ? messages::kOneFrame : messages::kFrames);
}

// A code up to 0xFFFF gives six characters and the terminator, which fit the eight bytes.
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
    // The step varies with the sequence at i, so the loop body advances i itself.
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

// "12 spans redrawn left, 9 right", or for a mono source "12 spans redrawn".
std::string SpansRedrawn(const PassFigures& fill, bool mono)
{
    // Only the left count carries the noun, and it alone decides between singular and plural; the
    // right one is added as a bare number.
    const std::string left = messages::Format(
        messages::kSpansRedrawn,
        {std::to_string(fill.left) + (fill.left == 1 ? messages::kOneSpan : messages::kSpans)});
    return mono ? left
                : messages::Format(messages::kPassStereoPops, {left, std::to_string(fill.right)});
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

// A posting is recorded before it is forwarded, and the callback comes last, so a callback that
// asks this recorder for its figures finds the current posting included.
void JobRecorder::ShowJobStatus(const engine::JobProgress& progress)
{
    const engine::JobStatus status = progress.Status;
    // The status's numeric value doubles as the pass number, for the stages beyond the numbered
    // passes too; Summary casts it back.
    const int pass = static_cast<int>(status);
    // Any later stage than the first pass's but the job's end shows that it read all it could.
    if (!passes_.empty() && pass != passes_.front().pass && !engine::IsFinal(status)) {
        firstPassEnded_ = true;
    }
    if (engine::IsPassStage(status)) {
        // A new entry starts only when the stage changes; further postings of the same pass update
        // the last entry.
        if (passes_.empty() || passes_.back().pass != pass) {
            passes_.push_back({pass});
        }
        // The promised length is taken from the first pass alone; the frame counts posted by later
        // passes do not change it.
        if (passes_.size() == 1) {
            promised_ = progress.FrameCount;
        }
        // The frame the pass is about to read follows those it has processed.
        const std::uint32_t processed = progress.CurrentFrame == 0 ? 0 : progress.CurrentFrame - 1;
        // The posted counts replace the entry's earlier ones rather than being added. With
        // CurrentFrame 101 the pass has processed 100 frames; 0 is kept as 0, since subtracting
        // from it would wrap around.
        passes_.back() = PassFigures{pass, processed, progress.LeftPops, progress.RightPops};
    }
    next_.ShowJobStatus(progress);
    if (engine::IsFinal(status)) {
        finished_ = true;
        outcome_ = status;
    }
    // The callback is optional; an empty std::function would throw if called.
    if (shown_) {
        shown_(status);
    }
}

std::vector<PassFigures> JobRecorder::Passes() const
{
    return passes_;
}

// There is no length until a later stage has followed the first pass: a job that ends within that
// pass has only counted as far as it got. The flag is set only when passes_ has an entry, which
// makes passes_[0] valid.
std::optional<SourceLength> JobRecorder::Length() const
{
    if (!firstPassEnded_) {
        return std::nullopt;
    }
    return SourceLength{promised_, passes_[0].frames};
}

LabelWriter::LabelWriter(std::FILE* out, std::uint32_t sampleRate, int channels)
    : out_(out)
    , sampleRate_(sampleRate)
    , channels_(channels)
{}

void LabelWriter::Repaired(int pass, int channel, std::uint32_t first, std::uint32_t last)
{
    const std::string line = LabelLine(pass, channel, first, last, sampleRate_, channels_);
    // After the first failure nothing more is written and the first error is kept. EIO stands in
    // when errno gives no reason, because 0 means no error here.
    if (error_ == 0 && std::fputs(line.c_str(), out_) < 0) {
        error_ = errno != 0 ? errno : EIO;
    }
}

// Any status other than Complete and Aborted is named "error", one that is not final included.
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

// Returns the members without the enclosing braces, so that they can be placed in an object with
// others; JsonReport adds the braces. A pass of a mono source reads like
// {"pass":1,"frames":100,"mono":3}, and a stereo one has "left" and "right" instead of "mono".
std::string JsonOutcome(engine::JobStatus outcome,
                        const std::vector<PassFigures>& passes,
                        bool mono,
                        const std::vector<std::string>& warnings,
                        const std::vector<std::string>& messages)
{
    std::string json = "\"status\":\"" + OutcomeName(outcome) + "\",\"passes\":[";
    for (std::size_t i = 0; i < passes.size(); ++i) {
        const PassFigures& p = passes[i];
        json += (i == 0 ? "" : ",");
        json += "{\"pass\":" + std::to_string(p.pass) + ",\"frames\":" + std::to_string(p.frames);
        json +=
            mono ? ",\"mono\":" + std::to_string(p.left)
                 : ",\"left\":" + std::to_string(p.left) + ",\"right\":" + std::to_string(p.right);
        json += "}";
    }
    return json + "],\"warnings\":" + JsonStrings(warnings) +
           ",\"messages\":" + JsonStrings(messages);
}

std::string JsonReport(engine::JobStatus outcome,
                       const std::vector<PassFigures>& passes,
                       bool mono,
                       const std::vector<std::string>& warnings,
                       const std::vector<std::string>& messages)
{
    return "{" + JsonOutcome(outcome, passes, mono, warnings, messages) + "}";
}

std::string StereoPops(std::uint64_t left, std::uint64_t right)
{
    return messages::Format(messages::kStereoPops, {Pops(left), std::to_string(right)});
}

std::string MonoPops(std::uint64_t pops)
{
    return messages::Format(messages::kMonoPops, {Pops(pops)});
}

std::string
OutcomeLine(engine::JobStatus outcome, const std::vector<PassFigures>& passes, bool mono)
{
    std::uint64_t left = 0;
    std::uint64_t right = 0;
    for (const PassFigures& p : passes) {
        // A pass whose FindsPops() is false adds nothing to the totals, though Summary still gives
        // it a line of its own.
        left += p.FindsPops() ? p.left : 0;
        right += p.FindsPops() ? p.right : 0;
    }
    std::string text;
    switch (outcome) {
    case engine::JobStatus::Complete:
        // The one channel of a mono source is counted as the left one.
        text = messages::Format(messages::kCompleteSummary,
                                {mono ? MonoPops(left) : StereoPops(left, right)});
        break;
    case engine::JobStatus::Aborted:
        text = messages::kAbortedSummary;
        break;
    // As in OutcomeName, everything but Complete and Aborted counts as an error; neither of those
    // two texts carries the totals.
    default:
        text = messages::kErrorSummary;
        break;
    }
    return text;
}

// The order is the outcome, the starting point, one line per pass in the order run, then the
// warnings; each ends with a line break, the last one too.
std::string Summary(engine::JobStatus outcome,
                    const std::string& startingPoint,
                    const std::vector<PassFigures>& passes,
                    bool mono,
                    const std::array<engine::PassParameters, engine::kMaxPasses>& parameters,
                    const std::vector<std::string>& warnings,
                    const engine::RestorationPasses& restoration)
{
    std::string text = OutcomeLine(outcome, passes, mono) + '\n';
    // With no pass begun, the starting point had no effect and is left out.
    if (!passes.empty()) {
        text += "  " + startingPoint + '\n';
    }
    for (const PassFigures& p : passes) {
        const std::string pops = mono ? Pops(p.left)
                                      : messages::Format(messages::kPassStereoPops,
                                                         {Pops(p.left), std::to_string(p.right)});
        const auto stage = static_cast<engine::JobStatus>(p.pass);
        // The counts of this stage are spans redrawn, not pops, so it is worded by SpansRedrawn
        // and leaves the pops text unused.
        if (stage == engine::JobStatus::ModelFill) {
            text += messages::Format(messages::kModelFillSummary,
                                     {std::to_string(p.frames), SpansRedrawn(p, mono)}) +
                    '\n';
            continue;
        }
        // These two stages have a single strength each in place of the three pass parameters.
        if (stage == engine::JobStatus::Thumps || stage == engine::JobStatus::Crackle) {
            const std::int32_t strength = stage == engine::JobStatus::Thumps
                                              ? restoration.ThumpStrength
                                              : restoration.CrackleStrength;
            text += messages::Format(messages::kModelPassSummary,
                                     {review::PassName(p.pass),
                                      std::to_string(strength),
                                      std::to_string(p.frames),
                                      pops}) +
                    '\n';
            continue;
        }
        // Holds only for passes 1 to kMaxPasses: pass 2 reads parameters[1]. The branches above
        // must therefore leave the loop turn for the other stages, and a stage added later needs
        // its own branch before this line.
        const engine::PassParameters& q = parameters[static_cast<std::size_t>(p.pass - 1)];
        text += messages::Format(messages::kPassSummary,
                                 {std::to_string(p.pass),
                                  std::to_string(q.Shoulders),
                                  std::to_string(q.PopWindow),
                                  std::to_string(q.Sensitivity),
                                  std::to_string(p.frames),
                                  pops}) +
                '\n';
    }
    for (const std::string& warning : warnings) {
        text += messages::kWarning + warning + '\n';
    }
    return text;
}

} // namespace cli
