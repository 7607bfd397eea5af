// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "review/Repair.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace review {

// The repairs under review, in time order, each either kept or to be taken back. Main thread.
class RepairList
{
public:
    explicit RepairList(std::vector<Repair> repairs);

    std::size_t Count() const { return repairs_.size(); }

    const Repair& At(std::size_t row) const { return repairs_[row]; }

    bool Kept(std::size_t row) const { return kept_[row]; }

    void SetKept(std::size_t row, bool kept) { kept_[row] = kept; }

    // Whether any repair is to be taken back, so that saving would change the result.
    bool AnyTakenBack() const;

    std::vector<Repair> KeptRepairs() const;
    std::vector<Repair> TakenBack() const;

    // Once the taken-back repairs are saved, the result no longer holds them: only the kept
    // ones stay in the list.
    void DropTakenBack();

private:
    std::vector<Repair> repairs_;
    std::vector<bool> kept_;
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
