// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Console.h"

#include "cli/Messages.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace cli {

namespace {

// Turns a job's messages, questions and progress into text on one output stream that several
// threads share. Each write goes through Console, whose lock and progressShowing_ flag keep a
// redrawn progress line from mixing with whole lines. ConsoleServices::ShowMessage sends plain
// messages through ShownLines, which also keeps them for later, and answers questions by policy or
// by reading input in AskOnTerminal. ProgressLine stores the figures it is given until Draw or
// Finish formats them and hands them to Console.
constexpr const char* kClearToEnd = "\033[K";

bool IsBreak(char c)
{
    return c == '\n' || c == '\r';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Whitespace is dropped wherever it stands, so "Y\r" counts as yes; an empty answer counts as no.
// The casts to unsigned char are needed because isspace and tolower are undefined for negative
// char values.
bool IsYes(std::string answer)
{
    answer.erase(
        std::remove_if(answer.begin(),
                       answer.end(),
                       [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }),
        answer.end());
    for (char& c : answer) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return answer == "y" || answer == "yes";
}

} // namespace

std::string OneLine(const std::string& text)
{
    std::string out;
    std::size_t at = 0;
    // Each turn takes the text up to the next break and trims it. Pieces left empty add nothing,
    // so "A \n\n\r B" gives "A B" with one space.
    while (at < text.size()) {
        std::size_t end = at;
        while (end < text.size() && !IsBreak(text[end])) {
            ++end;
        }
        std::size_t first = at;
        std::size_t last = end;
        while (first < last && IsBlank(text[first])) {
            ++first;
        }
        while (last > first && IsBlank(text[last - 1])) {
            --last;
        }
        if (first < last) {
            if (!out.empty()) {
                out += ' ';
            }
            out.append(text, first, last - first);
        }
        // Steps over the break itself; after the last piece this is size() + 1, which still ends
        // the loop.
        at = end + 1;
    }
    return out;
}

Console::Console(std::FILE* out)
    : out_(out)
{}

// The caller must hold guard_, which is not recursive, so locking it here would deadlock. Nothing
// is flushed here: the callers flush after their own text.
void Console::ClearProgress()
{
    if (progressShowing_) {
        std::fprintf(out_, "\r%s", kClearToEnd);
        progressShowing_ = false;
    }
}

void Console::Progress(const std::string& text)
{
    std::lock_guard lock(guard_);
    // The text alone is not enough to compare: after Line or Prompt has cleared the progress line,
    // the same text must be drawn again.
    if (progressShowing_ && text == progressText_) {
        return;
    }
    // Clearing comes after the text, so that the tail of a longer earlier text goes without the
    // line being blank in between.
    std::fprintf(out_, "\r%s%s", text.c_str(), kClearToEnd);
    std::fflush(out_);
    progressShowing_ = true;
    progressText_ = text;
}

void Console::EndProgress()
{
    std::lock_guard lock(guard_);
    if (progressShowing_) {
        std::fputc('\n', out_);
        std::fflush(out_);
        progressShowing_ = false;
    }
}

void Console::Line(const std::string& text)
{
    std::lock_guard lock(guard_);
    ClearProgress();
    std::fprintf(out_, "%s\n", text.c_str());
    std::fflush(out_);
}

void Console::Prompt(const std::string& text)
{
    std::lock_guard lock(guard_);
    ClearProgress();
    std::fputs(text.c_str(), out_);
    std::fflush(out_);
}

ShownLines::ShownLines(Console& console, std::string prefix)
    : console_(console)
    , prefix_(std::move(prefix))
{}

void ShownLines::Show(const std::vector<std::string>& lines)
{
    // The lines are joined first so that one call of Line, under one lock of the console, writes
    // them all; Line adds the last line break.
    std::string text;
    for (const std::string& line : lines) {
        text += (text.empty() ? "" : "\n") + prefix_ + line;
    }
    {
        // The lock covers only the list and is released before the console takes its own, so the
        // two are not held together.
        std::lock_guard lock(guard_);
        lines_.insert(lines_.end(), lines.begin(), lines.end());
    }
    console_.Line(text);
}

std::vector<std::string> ShownLines::Lines() const
{
    std::lock_guard lock(guard_);
    return lines_;
}

// The queue, the console and the abort flag are kept by reference and must outlive this object.
ConsoleServices::ConsoleServices(platform::MainThreadQueue& queue,
                                 Console& console,
                                 QuestionPolicy policy,
                                 const std::atomic<bool>& abortRequested,
                                 int inputFd)
    : queue_(queue)
    , console_(console)
    , policy_(policy)
    , abortRequested_(abortRequested)
    , inputFd_(inputFd)
    , shown_(console, messages::kPrefix)
{}

void ConsoleServices::RunOnMainThread(const std::function<void()>& work)
{
    queue_.RunAndWait(work);
}

void ConsoleServices::PostToMainThread(std::function<void()> work)
{
    queue_.Post(std::move(work));
}

platform::MessageAnswer ConsoleServices::ShowMessage(const std::string& text,
                                                     const std::string& detail,
                                                     platform::MessageIcon icon)
{
    const std::string line = messages::kPrefix + OneLine(text);
    if (icon != platform::MessageIcon::Question) {
        if (detail.empty()) {
            shown_.Show({OneLine(text)});
        } else {
            shown_.Show({OneLine(text), OneLine(detail)});
        }
        return platform::MessageAnswer::Ok;
    }
    switch (policy_) {
    // Nothing is shown or kept for a question answered yes by policy, whereas the automatic No
    // below leaves a line that explains it.
    case QuestionPolicy::AnswerYes:
        return platform::MessageAnswer::Yes;
    case QuestionPolicy::AnswerNo:
        shown_.Show({OneLine(text) + messages::kNobodyToAsk});
        return platform::MessageAnswer::No;
    case QuestionPolicy::AskOnTerminal:
        break;
    }
    return AskOnTerminal(line);
}

std::vector<std::string> ConsoleServices::Shown() const
{
    return shown_.Lines();
}

platform::MessageAnswer ConsoleServices::AskOnTerminal(const std::string& question)
{
    console_.Prompt(question + messages::kAnswerChoices);
    std::string answer;
    for (;;) {
        // Polled rather than read outright, so that Ctrl-C is seen while nobody answers.
        if (abortRequested_.load()) {
            console_.Line("");
            return platform::MessageAnswer::No;
        }
        // The 100 ms limit bounds how long a set abort flag goes unnoticed while no key is
        // pressed.
        pollfd input{inputFd_, POLLIN, 0};
        const int ready = ::poll(&input, 1, 100);
        if (ready == 0 || (ready < 0 && errno == EINTR)) {
            continue;
        }
        char c = 0;
        // One byte at a time, so that input after the line break is left unread for a later
        // question. A failed poll is treated like a failed read.
        const ssize_t n = ready > 0 ? ::read(inputFd_, &c, 1) : -1;
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // End of input or an error means No, even if "y" was typed without a line break.
        if (n <= 0) {
            console_.Line("");
            return platform::MessageAnswer::No;
        }
        if (c == '\n') {
            return IsYes(answer) ? platform::MessageAnswer::Yes : platform::MessageAnswer::No;
        }
        answer += c;
    }
}

ProgressLine::ProgressLine(Console& console, bool enabled)
    : console_(console)
    , enabled_(enabled)
{}

void ProgressLine::SetPopCounts(std::uint32_t left, std::uint32_t right)
{
    left_ = left;
    right_ = right;
}

// The product is taken in 64 bits because position * 100 can exceed 32 bits. The division rounds
// down: position 3 of 8 shows 37 %.
std::string ProgressLine::Text() const
{
    // The bar may stand past its maximum (it then shows full); an empty bar shows 0 %.
    const std::uint64_t percent =
        maximum_ == 0 ? 0 : std::min<std::uint64_t>(100, std::uint64_t{position_} * 100 / maximum_);
    // snprintf cuts a line that would not fit, so a long stage text cannot overrun the buffer.
    char text[128];
    if (mono_) {
        std::snprintf(text,
                      sizeof text,
                      "%-8s %3u%%   pops: %u",
                      stage_.c_str(),
                      static_cast<unsigned>(percent),
                      left_);
    } else {
        std::snprintf(text,
                      sizeof text,
                      "%-8s %3u%%   pops: %u left, %u right",
                      stage_.c_str(),
                      static_cast<unsigned>(percent),
                      left_,
                      right_);
    }
    return text;
}

void ProgressLine::Draw()
{
    if (enabled_) {
        console_.Progress(Text());
        drawn_ = true;
    }
}

void ProgressLine::Finish()
{
    if (!enabled_ || !drawn_) {
        return;
    }
    // Needed because a message may have cleared the line since the last Draw; if it still shows
    // the same text, the console writes nothing.
    Draw();
    console_.EndProgress();
}

} // namespace cli
