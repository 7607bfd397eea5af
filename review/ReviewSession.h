// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "review/RepairList.h"
#include "review/ReviewedJob.h"
#include "review/TakeBack.h"

#include <cstddef>
#include <vector>

namespace review {

// The review of one completed job as it stands: the repairs the result holds, which of them are
// to be taken back, and every change made since the review began, so that each can be undone
// and redone, a save too. It outlives any window showing it, so a review opened again shows the
// result as the last save left it. Main thread.
class ReviewSession
{
public:
    explicit ReviewSession(ReviewedJob job);

    const ReviewedJob& Job() const { return job_; }

    const RepairList& Repairs() const { return list_; }

    // Whether the list asks for something the result does not hold yet.
    bool Unsaved() const { return list_.AnyTakenBack() || list_.AnyPending(); }

    // Ticks or unticks "keep" on the rows, as one step; nothing happens when none changes.
    void SetKept(const std::vector<std::size_t>& rows, bool kept);

    // Adds repairs to be made by the next save (each by its fill, see FilledSamples), as one
    // step.
    void AddRepairs(const std::vector<Repair>& repairs);

    // Rewrites the result with the unticked repairs taken back and the added ones made, as one
    // step; the unticked then leave the list. Anything but Saved leaves the result and the list
    // as they were.
    TakeBackResult Save();

    bool CanUndo() const { return done_ > 0; }

    bool CanRedo() const { return done_ < steps_.size(); }

    // Undoing a save puts the repaired samples back into the result, byte for byte; redoing it
    // takes them out again. On a failure the step stays where it was.
    TakeBackResult Undo();
    TakeBackResult Redo();

    // Undoes the changes made since the result was last written (or the review began) and
    // forgets them: what closing without saving does.
    void Discard();

private:
    struct Saving
    {
        RepairList before;
        RepairList after;
        std::vector<SpanSamples> repaired; // as the result held them before the save
        std::vector<SpanSamples> written;  // the source's and the redrawn, as the save wrote them
    };

    struct Step
    {
        std::vector<std::size_t> rows; // a keep change: these rows...
        std::vector<bool> wasKept;     // ...were so before it
        bool kept = true;              // ...and so after it
        std::optional<Saving> saving;  // or a save
        std::vector<Repair> added;     // or repairs added
    };

    void Push(Step step);

    ReviewedJob job_;
    RepairList list_;
    std::vector<Step> steps_;
    std::size_t done_ = 0; // steps_[0 .. done_) are in effect
};

} // namespace review
