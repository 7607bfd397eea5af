// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "review/Repair.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace review {

// The labels format: one line per repair, "start<TAB>end<TAB>pass N CHANNEL" ("thumps" or
// "crackle" in place of "pass N" for the model-based passes, "manual" for a repair made in the
// review), CHANNEL "left" or "right" in a stereo file and "mono" in a file of one channel; times
// in seconds with 6 decimals, and one more for each power of ten the rate reaches from 1 MHz on,
// so that a last digit is always shorter than a frame and reading a line back gives the very
// frames written. Frames first..last (counted from 1) cover the time from (first - 1) / rate to
// last / rate, e.g. "1.000000\t1.000907\tpass 1 left\n".
// What a label calls the pass of a repair tag: "pass N" for the detection passes 1 to 3,
// "thumps" and "crackle" for the model-based passes, "manual" for a repair made in the review.
std::string PassName(int pass);

std::string LabelLine(int pass,
                      int channel,
                      std::uint32_t first,
                      std::uint32_t last,
                      std::uint32_t sampleRate,
                      int channels);

std::string LabelsText(const std::vector<Repair>& repairs, std::uint32_t sampleRate, int channels);

struct ParsedLabels
{
    std::vector<Repair> repairs; // in the order of the lines
    std::string error;           // empty when every line was understood
};

// Reads labels as written above, also after editing by hand: empty lines, a final line without
// its line feed, carriage returns and more or fewer decimals are accepted; times are rounded to
// the nearest frame boundary. In a file of one channel "left" names it too, as labels were
// written before "mono" was. A line of a channel the file does not have ("right" in a file of
// one channel, "mono" in a stereo one) cannot be read, nor one reaching past frameCount
// frames. The first line that cannot be read stops the parse; error then names it ("line 3:
// ..."), and repairs is empty.
ParsedLabels ParseLabels(std::string_view text,
                         std::uint32_t sampleRate,
                         int channels,
                         std::uint64_t frameCount = UINT32_MAX);

// The whole of a labels file, read through the installed file services; nullopt when it cannot
// be read.
std::optional<std::string> ReadLabelsFile(const std::string& path);

} // namespace review
