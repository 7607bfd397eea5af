// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/ReviewSession.h"

namespace review {

ReviewSession::ReviewSession(ReviewedJob job)
    : job_(std::move(job))
    , list_(job_.repairs)
{}

void ReviewSession::Push(Step step)
{
    steps_.resize(done_);
    steps_.push_back(std::move(step));
    done_ = steps_.size();
}

void ReviewSession::SetKept(const std::vector<std::size_t>& rows, bool kept)
{
    Step step;
    step.kept = kept;
    for (const std::size_t row : rows) {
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

TakeBackResult ReviewSession::Save()
{
    const std::vector<Repair> taken = list_.TakenBack();
    if (taken.empty()) {
        return TakeBackResult::Saved;
    }
    auto repaired = ReadSpanSamples(job_.result, taken);
    if (!repaired) {
        return TakeBackResult::ResultUnreadable;
    }
    auto restored = ReadSpanSamples(job_.source, taken);
    if (!restored) {
        return TakeBackResult::SourceUnreadable;
    }
    const TakeBackResult result = TakeBack(job_.source, job_.result, SpanSet(taken));
    if (result != TakeBackResult::Saved) {
        return result;
    }
    Saving saving{list_, list_, std::move(*repaired), std::move(*restored)};
    saving.after.DropTakenBack();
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
        const TakeBackResult result = WriteSpanSamples(job_.result, step.saving->repaired);
        if (result != TakeBackResult::Saved) {
            return result;
        }
        list_ = step.saving->before;
    }
    for (std::size_t i = 0; i < step.rows.size(); ++i) {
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
    const Step& step = steps_[done_];
    if (step.saving) {
        const TakeBackResult result = WriteSpanSamples(job_.result, step.saving->restored);
        if (result != TakeBackResult::Saved) {
            return result;
        }
        list_ = step.saving->after;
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
        Undo();
    }
    steps_.resize(done_);
}

} // namespace review
