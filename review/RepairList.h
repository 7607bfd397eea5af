// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "review/Repair.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace review {

// The repairs under review, in time order, each either kept or to be taken back. A repair made
// in the review itself is pending until a save writes it: unticked, it is simply not made.
// Main thread.
class RepairList
{
public:
    explicit RepairList(std::vector<Repair> repairs);

    std::size_t Count() const { return repairs_.size(); }

    const Repair& At(std::size_t row) const { return repairs_[row]; }

    // Every row's repair, kept, to be taken back or pending alike: the spans that are not the
    // music's, which a model fill leaves out of its fit.
    const std::vector<Repair>& All() const { return repairs_; }

    bool Kept(std::size_t row) const { return kept_[row]; }

    void SetKept(std::size_t row, bool kept) { kept_[row] = kept; }

    // Says the repair at row was (or is to be) redrawn by fill.
    void SetFill(std::size_t row, Fill fill) { repairs_[row].fill = fill; }

    bool Pending(std::size_t row) const { return pending_[row]; }

    // Adds a repair not yet written, kept, in its place in time; returns its row.
    std::size_t InsertPending(const Repair& repair);
    void Erase(std::size_t row);
    // The row of a pending repair; nullopt when there is none.
    std::optional<std::size_t> FindPending(const Repair& repair) const;

    // Whether saving would change the list or the result: a repair to take back, or a repair not
    // yet written (to be made, or unticked and so to be dropped).
    bool AnyTakenBack() const;
    bool AnyPending() const;

    std::vector<Repair> KeptRepairs() const;
    // The repairs the result holds that are to be taken back from it.
    std::vector<Repair> TakenBack() const;
    // The repairs to be made in the result.
    std::vector<Repair> PendingKept() const;

    // Once saved, the result holds exactly the kept repairs: only those stay in the list, none
    // pending.
    void DropTakenBack();

private:
    std::vector<Repair> repairs_;
    std::vector<bool> kept_;
    std::vector<bool> pending_;
};

// Of `count` rows, the one after (forward) or before `row`; from no row, the first or the last.
// Nullopt past either end.
std::optional<std::size_t> StepRow(std::size_t count, std::optional<std::size_t> row, bool forward);

// How the list shows a repair: its start as h:mm:ss and tenths of a millisecond
// ("0:01:02.3456", rounded to the nearest), and its length in milliseconds with two decimals
// ("0.57").
std::string TimeText(std::uint32_t firstFrame, std::uint32_t sampleRate);
std::string MillisecondsText(std::uint32_t frames, std::uint32_t sampleRate);

} // namespace review
