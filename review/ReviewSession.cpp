// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/ReviewSession.h"

#include "review/LineRepair.h"
#include "review/ModelFill.h"

#include <algorithm>

namespace review {

// Keeps the changes of one review as a list of steps and carries them to the result file on a
// save. SetKept and AddRepairs change list_ at once and push a step that tells how to reverse the
// change; Save writes the samples first and then pushes a step holding the list and the samples
// from both sides of the write. Undo and Redo move done_ along steps_. Where a step touches the
// file, the file is written before list_ and done_ change, so a failed write leaves the session
// where it was.
ReviewSession::ReviewSession(ReviewedJob job)
    : job_(std::move(job))
    , list_(job_.repairs)
{}

void ReviewSession::Push(Step step)
{
    // A new change cuts off the steps that had been undone: with five steps and done_ at 3, steps
    // 3 and 4 go, the new one takes index 3 and done_ becomes 4.
    steps_.resize(done_);
    steps_.push_back(std::move(step));
    done_ = steps_.size();
}

void ReviewSession::SetKept(const std::vector<std::size_t>& rows, bool kept)
{
    Step step;
    step.kept = kept;
    for (const std::size_t row : rows) {
        // Rows past the end and rows already in the wanted state are passed over, so undoing the
        // step touches just the rows it changed.
        if (row < list_.Count() && list_.Kept(row) != kept) {
            step.rows.push_back(row);
            step.wasKept.push_back(list_.Kept(row));
            list_.SetKept(row, kept);
        }
    }
    if (!step.rows.empty()) {
        Push(std::move(step));
    }
}

void ReviewSession::AddRepairs(const std::vector<Repair>& repairs)
{
    if (repairs.empty()) {
        return;
    }
    Step step;
    step.added = repairs;
    for (const Repair& r : repairs) {
        list_.InsertPending(r);
    }
    Push(std::move(step));
}

TakeBackResult ReviewSession::Save()
{
    const std::vector<Repair> taken = list_.TakenBack();
    const std::vector<Repair> made = list_.PendingKept();
    if (taken.empty() && made.empty()) {
        if (list_.AnyPending()) {
            // Only repairs unticked before they were made: the list drops them, the result
            // stays as it is.
            Saving saving{list_, list_, {}, {}};
            saving.after.DropTakenBack();
            list_ = saving.after;
            Step step;
            step.saving = std::move(saving);
            Push(std::move(step));
        }
        return TakeBackResult::Saved;
    }
    const auto source = WavAudio::Open(job_.source);
    const auto result = WavAudio::Open(job_.result);
    if (!source) {
        return TakeBackResult::SourceUnreadable;
    }
    if (!result) {
        return TakeBackResult::ResultUnreadable;
    }
    if (!SameLayout(*source, *result)) {
        return TakeBackResult::LayoutsDiffer;
    }
    // The samples about to be overwritten are read first, under the repairs taken back and the
    // ones to be made alike; Undo writes them back.
    std::vector<Repair> touched = taken;
    touched.insert(touched.end(), made.begin(), made.end());
    auto repaired = ReadSpanSamples(job_.result, touched);
    auto restored = ReadSpanSamples(job_.source, taken);
    // Drawn from the result as it stands, as a pass draws from the audio it reads, and as the
    // views show it before (AsSaved).
    auto redrawn = RedrawnSamples(job_.result, made, SpanSet(list_.All()));
    if (!repaired || !redrawn) {
        return TakeBackResult::ResultUnreadable;
    }
    if (!restored) {
        return TakeBackResult::SourceUnreadable;
    }
    std::vector<SpanSamples> written = std::move(*restored);
    written.insert(written.end(), redrawn->begin(), redrawn->end());
    // Up to here neither list_ nor steps_ has changed, so each early return leaves the review as
    // it was.
    const TakeBackResult saved = WriteSpanSamples(job_.result, written);
    if (saved != TakeBackResult::Saved) {
        return saved;
    }
    Saving saving{list_, list_, std::move(*repaired), std::move(written)};
    saving.after.DropTakenBack();
    // Once written, a model fill that had no room stays a line in the list, as the result holds
    // it, whatever the list around it becomes.
    const SpanSet all(list_.All());
    for (const Repair& r : made) {
        if (r.fill == Fill::Model &&
            WhyNoModel(r, all, result->FrameCount(), result->SampleRate())) {
            const auto& rows = saving.after.All();
            // Looked up by value, because made holds copies of the repairs and not their rows.
            const auto row = std::find(rows.begin(), rows.end(), r) - rows.begin();
            saving.after.SetFill(static_cast<std::size_t>(row), Fill::Line);
        }
    }
    list_ = saving.after;
    Step step;
    step.saving = std::move(saving);
    Push(std::move(step));
    return TakeBackResult::Saved;
}

TakeBackResult ReviewSession::Undo()
{
    if (!CanUndo()) {
        return TakeBackResult::Saved;
    }
    const Step& step = steps_[done_ - 1];
    if (step.saving) {
        // A save that merely dropped unticked pending repairs holds no samples, so the file is
        // left alone.
        const TakeBackResult result = step.saving->repaired.empty()
                                          ? TakeBackResult::Saved
                                          : WriteSpanSamples(job_.result, step.saving->repaired);
        if (result != TakeBackResult::Saved) {
            return result;
        }
        list_ = step.saving->before;
    }
    // A step holds one kind of change, so for a save this loop and the next have nothing to do.
    // Later steps are undone before this one, so the added repairs are still pending when they are
    // looked up.
    for (auto r = step.added.rbegin(); r != step.added.rend(); ++r) {
        list_.Erase(*list_.FindPending(*r));
    }
    for (std::size_t i = 0; i < step.rows.size(); ++i) {
        // The row numbers still fit, as the list is back to what it was right after this step.
        list_.SetKept(step.rows[i], step.wasKept[i]);
    }
    --done_;
    return TakeBackResult::Saved;
}

TakeBackResult ReviewSession::Redo()
{
    if (!CanRedo()) {
        return TakeBackResult::Saved;
    }
    // done_ counts the steps in effect, which makes it the index of the next one to redo.
    const Step& step = steps_[done_];
    if (step.saving) {
        const TakeBackResult result = step.saving->written.empty()
                                          ? TakeBackResult::Saved
                                          : WriteSpanSamples(job_.result, step.saving->written);
        if (result != TakeBackResult::Saved) {
            return result;
        }
        list_ = step.saving->after;
    }
    for (const Repair& r : step.added) {
        list_.InsertPending(r);
    }
    for (const std::size_t row : step.rows) {
        list_.SetKept(row, step.kept);
    }
    ++done_;
    return TakeBackResult::Saved;
}

void ReviewSession::Discard()
{
    // A save leaves nothing unsaved, so this never undoes one.
    while (Unsaved() && CanUndo() && !steps_[done_ - 1].saving) {
        // The loop condition lets no save through, so this writes no file, cannot fail and lowers
        // done_ by one each time.
        Undo();
    }
    // Steps undone earlier by hand go too, so nothing can be redone after a discard, while a save
    // the loop stopped at can still be undone.
    steps_.resize(done_);
}

} // namespace review
