// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "review/Repair.h"
#include "tests/support/WavBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace review_test {

// A source with clicks at known frames and the result of a real job over it, with the repairs
// the job made as they were recorded while it ran.
struct RepairedRecording
{
    std::string source;
    std::string result;
    std::uint32_t sampleRate = 0;
    std::uint32_t frames = 0;
    std::vector<review::Repair> repairs; // in the order they were made
};

// Writes "source.wav" into directory and runs one job of `passes` passes (150,15,75 /
// 60,20,65 / 20,6,65) on this thread to "result.wav".
RepairedRecording MakeRepairedRecording(const std::string& directory,
                                        std::uint32_t frames,
                                        const std::vector<std::size_t>& leftClicks,
                                        const std::vector<std::size_t>& rightClicks,
                                        int passes = 1,
                                        std::uint32_t sampleRate = 44100);

// A canonical result file's bytes with each span's channel taken from the source frames,
// sample by sample: what a take-back of those spans must give.
std::vector<std::uint8_t> TakenBack(const std::vector<std::uint8_t>& result,
                                    const testing_support::Frames& source,
                                    const std::vector<review::Repair>& spans);

} // namespace review_test
