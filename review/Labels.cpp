// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/Labels.h"

#include "engine/JobStatus.h"
#include "platform/FileServices.h"
#include "review/Messages.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <optional>

namespace review {

namespace {

// 128 bits, because the products below outgrow 64: 4294967295 frames at 10 decimals, doubled for
// rounding, come to about 8.6e19, above the 1.8e19 that 64 bits hold. __extension__ keeps pedantic
// builds from warning about a type outside standard C++.
__extension__ using Wide = unsigned __int128;

// What labels of rates below 1 MHz have always been written with: microseconds.
constexpr int kLeastDecimals = 6;
// The most decimals a time is read with; more are cut off. Enough for every rate a WAV file can
// state (below 2^32 Hz).
constexpr int kMostDecimals = 12;

int Decimals(std::uint32_t rate)
{
    // 44100 Hz gives 6 decimals, 1000000 gives 7 and 4294967295 gives 10. unit needs 64 bits, as
    // it climbs to 10^10 before the loop ends.
    int decimals = kLeastDecimals;
    for (std::uint64_t unit = 1000000; unit <= rate; unit *= 10) {
        ++decimals;
    }
    return decimals;
}

// Seconds from frames / rate with Decimals(rate) decimals, rounded to the nearest last digit in
// integers so that every label is the same on every machine.
std::string Seconds(std::uint64_t frames, std::uint32_t rate)
{
    // A rate of 0 counts as 1, which avoids a division by zero.
    const std::uint64_t r = rate == 0 ? 1 : rate;
    const int decimals = Decimals(rate);
    Wide scale = 1;
    for (int i = 0; i < decimals; ++i) {
        scale *= 10;
    }
    // Adding half the divisor rounds to nearest. At 44100 Hz, 44140 frames are 1000907.03
    // microseconds, so units is 1000907 and the text "1.000907".
    const Wide units = (Wide{frames} * scale * 2 + r) / (2 * r);
    char text[48];
    std::snprintf(text,
                  sizeof text,
                  "%" PRIu64 ".%0*" PRIu64,
                  static_cast<std::uint64_t>(units / scale),
                  decimals,
                  static_cast<std::uint64_t>(units % scale));
    return text;
}

// The frame boundary nearest to a time written as decimal seconds ("12", "12.5", "0.000907").
// Integers only: whole seconds and up to kMostDecimals decimals are scaled apart, so nothing is
// lost to binary fractions.
std::optional<std::uint64_t> FrameBoundary(std::string_view text, std::uint32_t rate)
{
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // Either side of the point may be missing, as in "12." or ".5", but not both.
    if (whole.empty() && fraction.empty()) {
        return std::nullopt;
    }
    std::uint64_t seconds = 0;
    if (!whole.empty()) {
        const auto [end, error] =
            std::from_chars(whole.data(), whole.data() + whole.size(), seconds);
        // from_chars takes neither blanks nor a sign and stops at the first other character, so
        // the end is compared to refuse "12x". The limit on seconds keeps seconds * rate within 64
        // bits.
        if (error != std::errc() || end != whole.data() + whole.size() || seconds > UINT32_MAX) {
            return std::nullopt;
        }
    }
    Wide units = 0; // of 10^-kMostDecimals seconds
    Wide scale = 1;
    for (int i = 0; i < kMostDecimals; ++i) {
        scale *= 10;
    }
    Wide digit = scale;
    for (const char c : fraction) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // After twelve decimals digit is 0, so further ones are still checked to be digits but add
        // nothing.
        digit /= 10;
        units += static_cast<unsigned>(c - '0') * digit;
    }
    // Adding half of scale rounds to the nearest frame. "1.000907" at 44100 Hz gives 44100 +
    // 39.9987, rounded to 44140, the boundary that Seconds wrote.
    return seconds * rate + static_cast<std::uint64_t>((units * rate + scale / 2) / scale);
}

constexpr std::string_view kLeft = "left";
constexpr std::string_view kRight = "right";
constexpr std::string_view kMono = "mono";

// A pass's name (PassName) and a channel: "left", "right" or "mono" (channel 1, which only a
// recording of one channel may name so).
bool ParseLabelText(std::string_view text, Repair& repair, bool& mono)
{
    // Tries each name that PassName can write, so reading and writing share one spelling. The
    // blank required after the name keeps a name from matching the start of a longer one.
    for (int pass = kManualPass; pass <= engine::kLastPassStage; ++pass) {
        const std::string name = PassName(pass);
        if (!text.starts_with(name) || text.size() <= name.size() || text[name.size()] != ' ') {
            continue;
        }
        const std::string_view side = text.substr(name.size() + 1);
        if (side != kLeft && side != kRight && side != kMono) {
            return false;
        }
        repair.pass = pass;
        repair.channel = side == kRight ? 2 : 1;
        mono = side == kMono;
        return true;
    }
    return false;
}

// One line without its line end, or the reason it cannot be read.
std::string ParseLine(std::string_view line,
                      std::uint32_t rate,
                      int channels,
                      std::uint64_t frameCount,
                      Repair& repair)
{
    const std::size_t tab1 = line.find('\t');
    // Without a first tab the second search is skipped, because npos + 1 would wrap to 0 and start
    // over. A third tab stays in the label text, which then fails to match.
    const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) {
        return messages::labels::kNoTabs;
    }
    const auto start = FrameBoundary(line.substr(0, tab1), rate);
    const auto end = FrameBoundary(line.substr(tab1 + 1, tab2 - tab1 - 1), rate);
    if (!start || !end) {
        return messages::labels::kBadTimes;
    }
    bool mono = false;
    if (!ParseLabelText(line.substr(tab2 + 1), repair, mono)) {
        return messages::labels::kBadLabel;
    }
    if (repair.channel > channels) {
        return messages::labels::kNoSuchChannel;
    }
    // "mono" is read as channel 1, which passes the channel check above in a stereo file too, so
    // it needs a test of its own.
    if (mono && channels != 1) {
        return messages::labels::kNoMonoChannel;
    }
    // Compared as frames after rounding, so two different times that fall on the same boundary
    // also make an empty span.
    if (*end <= *start) {
        return messages::labels::kEmptySpan;
    }
    // Must come before the casts below: with end in 32 bits and start below it, start + 1 fits as
    // well.
    if (*end > UINT32_MAX) {
        return messages::labels::kSpanTooFar;
    }
    if (*end > frameCount) {
        return messages::labels::kPastTheEnd;
    }
    // Boundaries count from 0 and frames from 1: boundaries 44100 and 44140 enclose frames 44101
    // to 44140.
    repair.first = static_cast<std::uint32_t>(*start + 1);
    repair.last = static_cast<std::uint32_t>(*end);
    return {};
}

} // namespace

// These names are part of the labels format: ParseLabelText compares against them, so changing one
// makes labels already written unreadable.
std::string PassName(int pass)
{
    if (pass == kManualPass) {
        return "manual";
    }
    switch (static_cast<engine::JobStatus>(pass)) {
    case engine::JobStatus::Thumps:
        return "thumps";
    case engine::JobStatus::Crackle:
        return "crackle";
    default:
        return "pass " + std::to_string(pass);
    }
}

std::string LabelLine(int pass,
                      int channel,
                      std::uint32_t first,
                      std::uint32_t last,
                      std::uint32_t sampleRate,
                      int channels)
{
    const std::string_view name = channels == 1 ? kMono : channel == 1 ? kLeft : kRight;
    // The span starts at the end of the frame before first. A first of 0 is taken as time 0, since
    // subtracting 1 would wrap around.
    return Seconds(first == 0 ? 0 : first - 1, sampleRate) + "\t" + Seconds(last, sampleRate) +
           "\t" + PassName(pass) + " " + std::string(name) + "\n";
}

std::string LabelsText(const std::vector<Repair>& repairs, std::uint32_t sampleRate, int channels)
{
    std::string text;
    for (const Repair& r : repairs) {
        text += LabelLine(r.pass, r.channel, r.first, r.last, sampleRate, channels);
    }
    return text;
}

ParsedLabels
ParseLabels(std::string_view text, std::uint32_t sampleRate, int channels, std::uint64_t frameCount)
{
    ParsedLabels parsed;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        // Counted before empty lines are skipped, so the number in an error matches the one an
        // editor shows.
        ++lineNumber;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            continue;
        }
        Repair repair;
        const std::string why = ParseLine(line, sampleRate, channels, frameCount, repair);
        if (!why.empty()) {
            // Returns a fresh result, which drops the repairs gathered from earlier lines.
            return ParsedLabels{{}, "line " + std::to_string(lineNumber) + ": " + why};
        }
        parsed.repairs.push_back(repair);
    }
    return parsed;
}

std::optional<std::string> ReadLabelsFile(const std::string& path)
{
    auto stream = platform::Files().OpenRead(path);
    if (!stream) {
        return std::nullopt;
    }
    std::string text;
    char block[65536];
    for (;;) {
        const std::size_t n = stream->Read(block, sizeof block);
        text.append(block, n);
        // A short block means the end of the file or a failed read, and Error() tells which. A
        // file of exactly 65536 bytes takes a second read that returns 0.
        if (n < sizeof block) {
            return stream->Error() ? std::nullopt : std::optional(text);
        }
    }
}

} // namespace review
