// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/RepairList.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace review {

// Holds the reviewed repairs as three parallel vectors, in which one index is one row: the repair,
// whether it is kept, and whether it is still unsaved. Every change of length must touch all three
// alike. The two flags sort rows into what a save has to do, and DropTakenBack then resets the
// list to the saved state. The free functions after the class step between rows and format times.
RepairList::RepairList(std::vector<Repair> repairs)
    : repairs_(std::move(repairs))
{
    std::sort(repairs_.begin(), repairs_.end());
    kept_.assign(repairs_.size(), true);
    pending_.assign(repairs_.size(), false);
}

std::size_t RepairList::InsertPending(const Repair& repair)
{
    // Lands after any equal repair. The index is taken before inserting, since insertion
    // invalidates iterators; rows from here on move up by one.
    const auto at = static_cast<std::size_t>(
        std::upper_bound(repairs_.begin(), repairs_.end(), repair) - repairs_.begin());
    repairs_.insert(repairs_.begin() + static_cast<std::ptrdiff_t>(at), repair);
    kept_.insert(kept_.begin() + static_cast<std::ptrdiff_t>(at), true);
    pending_.insert(pending_.begin() + static_cast<std::ptrdiff_t>(at), true);
    return at;
}

// The row must exist. Later rows move down by one, so row numbers held elsewhere go stale.
void RepairList::Erase(std::size_t row)
{
    repairs_.erase(repairs_.begin() + static_cast<std::ptrdiff_t>(row));
    kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(row));
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(row));
}

std::optional<std::size_t> RepairList::FindPending(const Repair& repair) const
{
    for (std::size_t i = 0; i < repairs_.size(); ++i) {
        // Equality covers every field, the fill included, and an equal repair that is already
        // saved is passed over.
        if (pending_[i] && repairs_[i] == repair) {
            return i;
        }
    }
    return std::nullopt;
}

bool RepairList::AnyTakenBack() const
{
    return !TakenBack().empty();
}

bool RepairList::AnyPending() const
{
    return std::find(pending_.begin(), pending_.end(), true) != pending_.end();
}

std::vector<Repair> RepairList::KeptRepairs() const
{
    std::vector<Repair> kept;
    for (std::size_t i = 0; i < repairs_.size(); ++i) {
        if (kept_[i]) {
            kept.push_back(repairs_[i]);
        }
    }
    return kept;
}

std::vector<Repair> RepairList::TakenBack() const
{
    std::vector<Repair> taken;
    for (std::size_t i = 0; i < repairs_.size(); ++i) {
        // An unticked pending repair is left out, as the result does not hold it yet.
        if (!kept_[i] && !pending_[i]) {
            taken.push_back(repairs_[i]);
        }
    }
    return taken;
}

std::vector<Repair> RepairList::PendingKept() const
{
    std::vector<Repair> made;
    for (std::size_t i = 0; i < repairs_.size(); ++i) {
        if (kept_[i] && pending_[i]) {
            made.push_back(repairs_[i]);
        }
    }
    return made;
}

void RepairList::DropTakenBack()
{
    // Must come first: KeptRepairs reads the old flags, which the next lines overwrite. Unticked
    // pending repairs go as well, and the order stays sorted.
    repairs_ = KeptRepairs();
    kept_.assign(repairs_.size(), true);
    pending_.assign(repairs_.size(), false);
}

std::optional<std::size_t> StepRow(std::size_t count, std::optional<std::size_t> row, bool forward)
{
    if (count == 0) {
        return std::nullopt;
    }
    if (!row) {
        return forward ? 0 : count - 1;
    }
    if (forward) {
        return *row + 1 < count ? std::optional(*row + 1) : std::nullopt;
    }
    // Tested before subtracting, because row 0 minus 1 would wrap to a huge index.
    return *row > 0 ? std::optional(*row - 1) : std::nullopt;
}

std::string TimeText(std::uint32_t firstFrame, std::uint32_t sampleRate)
{
    // A rate of 0 counts as 1 to avoid dividing by zero.
    const std::uint64_t rate = sampleRate == 0 ? 1 : sampleRate;
    // Frame 1 starts at time zero; frame 0 is shown the same way instead of wrapping. At 44100 Hz,
    // frame 44101 gives 10000 tenths, "0:00:01.0000". Rounding comes before the split into fields,
    // so it carries into seconds and minutes.
    const std::uint64_t frames = firstFrame == 0 ? 0 : firstFrame - 1;
    // Tenths of a millisecond, rounded to the nearest.
    const std::uint64_t tenths = (frames * std::uint64_t{20000} + rate) / (2 * rate);
    char text[32];
    std::snprintf(text,
                  sizeof text,
                  "%" PRIu64 ":%02" PRIu64 ":%02" PRIu64 ".%04" PRIu64,
                  tenths / 36000000,
                  tenths / 600000 % 60,
                  tenths / 10000 % 60,
                  tenths % 10000);
    return text;
}

std::string MillisecondsText(std::uint32_t frames, std::uint32_t sampleRate)
{
    // The same guard against a zero rate. Here frames is a length, so nothing is subtracted: 25
    // frames at 44100 Hz give 57 hundredths, "0.57".
    const std::uint64_t rate = sampleRate == 0 ? 1 : sampleRate;
    // Hundredths of a millisecond, rounded to the nearest.
    const std::uint64_t hundredths = (frames * std::uint64_t{200000} + rate) / (2 * rate);
    char text[32];
    std::snprintf(text, sizeof text, "%" PRIu64 ".%02" PRIu64, hundredths / 100, hundredths % 100);
    return text;
}

} // namespace review
