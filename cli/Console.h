// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/JobStatusDisplay.h"
#include "platform/MainThreadQueue.h"
#include "platform/Services.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace cli {

// A message box's text on one line: its line breaks (the engine's texts hold "\n\n\r" and the
// like) become single spaces, and blanks around them are dropped.
std::string OneLine(const std::string& text);

// Standard error, shared by the job's thread (messages, the overwrite question) and the main
// thread (the progress line). Keeps a progress line from being left half-overwritten by a
// message: the line is cleared first and drawn again at the next posting. Any thread.
class Console
{
public:
    explicit Console(std::FILE* out);

    // Replaces the progress line with text (no line break); the same text again writes nothing.
    void Progress(const std::string& text);
    // Ends a progress line that is showing, keeping its last text.
    void EndProgress();
    // Writes a whole line, clearing a progress line first.
    void Line(const std::string& text);
    // Writes a question and leaves the cursor after it.
    void Prompt(const std::string& text);

private:
    void ClearProgress();

    std::FILE* out_;
    std::mutex guard_;
    bool progressShowing_ = false;
    std::string progressText_;
};

// The lines shown on a console for one job, kept for its JSON report. Any thread.
class ShownLines
{
public:
    ShownLines(Console& console, std::string prefix);

    // Writes the lines, each after the prefix, in one piece, so that no other job's line comes
    // between a message and its detail; and keeps them without the prefix.
    void Show(const std::vector<std::string>& lines);

    std::vector<std::string> Lines() const;

private:
    Console& console_;
    const std::string prefix_;
    mutable std::mutex guard_;
    std::vector<std::string> lines_;
};

// How the overwrite question is answered.
enum class QuestionPolicy
{
    AnswerYes,     // -y
    AskOnTerminal, // standard input is a terminal
    AnswerNo,      // nobody to ask
};

// The services of a program whose main thread runs a MainThreadQueue: main-thread work goes
// through the queue, message boxes become "tamrel-cli: <text>" lines on standard error (the detail
// on a line of its own), and a
// question is answered by the policy. A question asked on the terminal gives up, answering No,
// once abortRequested is set, so Ctrl-C during the question ends the job as Aborted.
class ConsoleServices : public platform::Services
{
public:
    ConsoleServices(platform::MainThreadQueue& queue,
                    Console& console,
                    QuestionPolicy policy,
                    const std::atomic<bool>& abortRequested,
                    int inputFd = 0);

    void RunOnMainThread(const std::function<void()>& work) override;
    void PostToMainThread(std::function<void()> work) override;
    using platform::Services::ShowMessage;
    // The detail is a second line under the message.
    platform::MessageAnswer ShowMessage(const std::string& text,
                                        const std::string& detail,
                                        platform::MessageIcon icon) override;

    // Every line shown so far, without the prefix, for the JSON report. Any thread.
    std::vector<std::string> Shown() const;

private:
    platform::MessageAnswer AskOnTerminal(const std::string& question);

    platform::MainThreadQueue& queue_;
    Console& console_;
    QuestionPolicy policy_;
    const std::atomic<bool>& abortRequested_;
    int inputFd_;
    ShownLines shown_;
};

// The status group as one line on a terminal: stage, percent of the bar, pops left and right (one
// count for a mono source).
// Drawn after each posting when enabled; when not, it only keeps the figures.
class ProgressLine : public engine::JobStatusView
{
public:
    ProgressLine(Console& console, bool enabled);

    void SetStageText(const std::string& text) override { stage_ = text; }

    void SetStageColour(engine::PanelColour) override {}

    void SetProgressMaximum(std::uint32_t maximum) override { maximum_ = maximum; }

    void SetProgressPosition(std::uint32_t position) override { position_ = position; }

    void SetPopCounts(std::uint32_t left, std::uint32_t right) override;

    // A mono source's one channel has one count, which the job posts as the left one.
    void SetMono(bool mono) { mono_ = mono; }

    void UpdateGoButton() override {}

    void SetExitEnabled(bool) override {}

    void SetAbortEnabled(bool) override {}

    // The line as it stands, e.g. "Pass 2   57%   pops: 12 left, 7 right" ("pops: 12" for a mono
    // source).
    std::string Text() const;
    // Draws the line (the console skips it when unchanged).
    void Draw();
    // Draws the final state and ends the line, if a line was drawn at all.
    void Finish();

private:
    Console& console_;
    bool enabled_;
    bool drawn_ = false;
    std::string stage_;
    std::uint32_t maximum_ = 0;
    std::uint32_t position_ = 0;
    std::uint32_t left_ = 0;
    std::uint32_t right_ = 0;
    bool mono_ = false;
};

} // namespace cli
