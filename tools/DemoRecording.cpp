// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/DemoRecording.h"

#include "wave/Wave.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace demo {

namespace {

// Computes the demo signal frame by frame and writes it as a 16-bit stereo WAV file. Each frame
// depends on its index alone: FrameAt mixes a melody note, two chord tones and any tick from
// ClickAt, then clips the sum. WriteDemoRecording checks the length, builds the header and streams
// the frames out in blocks. ClicksIn lists the ticks without making any sound, so its positions
// and channel pattern must stay in step with ClickAt.
constexpr double kTwoPi = 6.283185307179586;
constexpr std::uint32_t kNoteLength = kSampleRate / 4;  // frames of one melody note
// Eight notes of 0.25 s fill one chord of 2 s, and the four chords fill 8 s. The Fade calls give
// these lengths again in seconds, so both must change together.
constexpr std::uint32_t kChordLength = kSampleRate * 2; // frames of one chord of the backing

// A tune of eighth notes over a slow progression of open fifths (A, F, C, G).
constexpr std::array<double, 8> kMelody{
    440.00, 523.25, 659.25, 587.33, 523.25, 493.88, 440.00, 392.00};
constexpr std::array<std::array<double, 2>, 4> kChords{{
    {220.00, 329.63},
    {174.61, 261.63},
    {261.63, 392.00},
    {196.00, 293.66},
}};

// Levels in the left and right channel.
constexpr double kMelodyLeft = 2600.0;
constexpr double kMelodyRight = 2200.0;
// Indexed by the tone within a chord, not by the chord: the low tone is the louder one.
constexpr std::array<double, 2> kChordLeft{1300.0, 400.0};
constexpr std::array<double, 2> kChordRight{1100.0, 500.0};

// Melody, chord and tick together reach at most 2600 * 1.2 + 1700 + 12000 = 16820 on the left,
// well inside 16 bits, so a tick keeps its shape.
constexpr double kClickHeight = 12000.0;
// A tick: a sharp spike that rings back once, as a scratch on a record sounds.
constexpr std::array<double, kClickLength> kClickShape{1.0, -0.55, 0.2};

// Rises and falls over edge seconds at both ends of a sound of the given length, so that no
// sound starts or stops with a step that could pass for a tick.
double Fade(double t, double length, double edge)
{
    // With an edge of 0.015 s, t = 0.005 gives a third of full level. The outer max holds the
    // result at 0 when t lies outside the sound.
    return std::max(0.0, std::min({1.0, t / edge, (length - t) / edge}));
}

// A plucked note: a soft second harmonic, a quick fade in and a decay.
double MelodyAt(std::uint64_t n)
{
    const double frequency = kMelody[(n / kNoteLength) % kMelody.size()];
    const double t = static_cast<double>(n % kNoteLength) / kSampleRate;
    // The phase counts from the start of the recording while t restarts with each note. The wave
    // may jump where the frequency changes, but Fade is 0 there.
    const double phase = kTwoPi * frequency * static_cast<double>(n) / kSampleRate;
    return Fade(t, 0.25, 0.015) * std::exp(-4.0 * t) *
           (std::sin(phase) + 0.2 * std::cos(2 * phase));
}

std::int16_t Clip(double value)
{
    // Clamping comes before the cast, since a value beyond 16 bits would not survive the
    // narrowing.
    return static_cast<std::int16_t>(std::lround(std::clamp(value, -32768.0, 32767.0)));
}

double ClickAt(std::uint64_t n, bool& left, bool& right)
{
    left = right = false;
    // Needed before the subtraction below, which is unsigned and would wrap to a huge index.
    if (n < kFirstClick) {
        return 0.0;
    }
    const std::uint64_t index = (n - kFirstClick) / kClickSpacing;
    const std::uint64_t offset = (n - kFirstClick) % kClickSpacing;
    if (offset >= kClickLength) {
        return 0.0;
    }
    // Index 0 is left only, 1 right only, 2 both. Frame 33076 is 22051 past the first tick, so
    // index 1 and offset 1: right only, at 12000 * -0.55 = -6600.
    left = index % 3 != 1;
    right = index % 3 != 0;
    return kClickHeight * kClickShape[offset];
}

} // namespace

std::vector<Click> ClicksIn(std::uint64_t frameCount)
{
    std::vector<Click> clicks;
    // Lists only ticks that fit whole: 11028 frames hold one, 11027 none.
    for (std::uint64_t at = kFirstClick, index = 0; at + kClickLength <= frameCount;
         at += kClickSpacing, ++index) {
        clicks.push_back({static_cast<std::uint32_t>(at), index % 3 != 1, index % 3 != 0});
    }
    return clicks;
}

std::pair<std::int16_t, std::int16_t> FrameAt(std::uint64_t n)
{
    const double time = static_cast<double>(n) / kSampleRate;
    const double melody = MelodyAt(n);
    double left = kMelodyLeft * melody;
    double right = kMelodyRight * melody;
    const auto& chord = kChords[(n / kChordLength) % kChords.size()];
    const double swell = Fade(static_cast<double>(n % kChordLength) / kSampleRate, 2.0, 0.05);
    for (std::size_t i = 0; i < chord.size(); ++i) {
        const double tone = swell * std::sin(kTwoPi * chord[i] * time);
        left += kChordLeft[i] * tone;
        right += kChordRight[i] * tone;
    }
    bool clickLeft = false;
    bool clickRight = false;
    const double click = ClickAt(n, clickLeft, clickRight);
    if (clickLeft) {
        left += click;
    }
    if (clickRight) {
        // The tick is subtracted here and added on the left, so one in both channels has opposite
        // signs.
        right -= click;
    }
    return {Clip(left), Clip(right)};
}

// Rounds to the nearest frame. It does not check its range, so callers validate seconds first.
std::uint64_t FramesFor(double seconds)
{
    return static_cast<std::uint64_t>(std::llround(seconds * kSampleRate));
}

bool WriteDemoRecording(const std::string& path, double seconds, std::string& error)
{
    constexpr double kMaxSeconds = wave::kMaxWrittenDataSize / 4.0 / kSampleRate;
    // Written as a negation so that NaN, which fails every comparison, is refused too.
    if (!(seconds > 0) || seconds > kMaxSeconds) {
        error = "the length must be more than 0 and at most " +
                std::to_string(static_cast<int>(kMaxSeconds)) + " seconds";
        return false;
    }
    const std::uint64_t frames = FramesFor(seconds);

    std::uint8_t riff[wave::kRiffHeaderSize] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    // Little-endian fields: PCM tag 1, then 2 channels. The bytes not set here or below stay 0.
    std::uint8_t format[wave::kFormatFieldsSize] = {1, 0, 2, 0};
    wave::WriteU32(format + 4, kSampleRate);
    wave::WriteU32(format + 8, kSampleRate * 4);
    format[12] = 4;
    format[14] = 16;
    const auto header = wave::WrittenHeader(riff, format, static_cast<std::uint32_t>(frames * 4));

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.c_str(), "wb"),
                                                        &std::fclose);
    if (!out) {
        error = "can't create \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(header.data(), 1, header.size(), out.get()) == header.size();
    std::vector<std::uint8_t> block;
    constexpr std::size_t kBlockFrames = 16384;
    block.reserve(kBlockFrames * 4);
    for (std::uint64_t n = 0; n < frames && ok; ++n) {
        const auto [l, r] = FrameAt(n);
        for (const std::int16_t sample : {l, r}) {
            block.push_back(static_cast<std::uint8_t>(sample));
            block.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(sample) >> 8));
        }
        // The second test flushes the last, partly filled block. Clearing keeps the capacity, so
        // the buffer is reused.
        if (block.size() == block.capacity() || n + 1 == frames) {
            ok = std::fwrite(block.data(), 1, block.size(), out.get()) == block.size();
            block.clear();
        }
    }
    // Releasing first keeps the deleter from closing the file twice. The result matters because
    // buffered bytes may fail to reach the disk only at this point.
    const bool closed = std::fclose(out.release()) == 0;
    if (!ok || !closed) {
        error = "error writing \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace demo
