// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/restoration/CrackleRestorer.h"

#include "ArProcess.h"
#include "engine/restoration/ClipLevelScan.h"
#include "engine/restoration/CrackleFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace engine::restoration;
using restoration_test::ArProcess;

// Gathers what one streamed run gave back, pushes and pulls joined up, so that a test can compare
// it with the input sample by sample.
struct Restored
{
    std::vector<std::int32_t> samples;
    // Positions count from the start of the stream, and `last` is the last changed sample itself,
    // not one past it.
    std::vector<ChangedSpan> changes;
    std::int64_t mostHeld = 0; // most samples pushed and not yet pullable at any time
};

// Streams `in` through a restorer in pushes of `chunk` samples, pulling what is ready after each.
Restored
Restore(const std::vector<std::int32_t>& in, const CrackleSettings& settings, std::size_t chunk)
{
    // A fresh restorer for each call, so no state carries over between two runs that a test
    // compares. `chunk` must be at least 1, or the push loop below would not advance.
    CrackleRestorer restorer(settings);
    Restored out;
    std::vector<std::int32_t> buffer(4096);
    std::int64_t pushed = 0;
    const auto pull = [&] {
        // Pull returns how many samples it wrote and 0 when nothing is ready. One push may free
        // more than the buffer's 4096 samples, hence the loop.
        while (std::size_t n = restorer.Pull(buffer)) {
            out.samples.insert(out.samples.end(), buffer.begin(), buffer.begin() + n);
        }
        const std::vector<ChangedSpan> changes = restorer.TakeChanges();
        // Batches are appended as they come, so a change reported twice, or split between two
        // batches, would show up in the tests that compare this list with the real differences.
        out.changes.insert(out.changes.end(), changes.begin(), changes.end());
    };
    for (std::size_t i = 0; i < in.size(); i += chunk) {
        // The last push takes what is left: 10000 samples in chunks of 4096 go in as 4096, 4096
        // and 1808.
        const std::size_t n = std::min(chunk, in.size() - i);
        restorer.Push(std::span(in).subspan(i, n));
        pushed += static_cast<std::int64_t>(n);
        pull();
        // Measured after the pull, so it counts what the restorer still keeps back, not what
        // merely waited to be fetched. The final pull after Finish is left out, as it only empties
        // the backlog.
        out.mostHeld = std::max<std::int64_t>(
            out.mostHeld, pushed - static_cast<std::int64_t>(out.samples.size()));
    }
    // The end of the input has to be announced before the last pull: samples kept back for want of
    // later ones come out then, and without this step the output would be shorter than the input.
    restorer.Finish();
    pull();
    return out;
}

// Rounds to whole steps and limits to the signed range, which has one step more below zero than
// above: 32768 gives -32768 to 32767. The limit is applied before the cast, since casting a double
// outside the integer's range is undefined.
std::vector<std::int32_t> Quantised(const std::vector<double>& x, std::int32_t fullScale)
{
    std::vector<std::int32_t> q(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        q[i] = static_cast<std::int32_t>(
            std::clamp(std::round(x[i]), -double(fullScale), fullScale - 1.0));
    }
    return q;
}

// The runs of samples where a and b differ.
std::vector<ChangedSpan> Differences(const std::vector<std::int32_t>& a,
                                     const std::vector<std::int32_t>& b)
{
    // Walks the length of `a`, so `b` must be at least as long. The runs come out in order and
    // apart, with both ends inclusive like the restorer's own list, which lets the two be compared
    // with ==.
    std::vector<ChangedSpan> runs;
    for (std::size_t t = 0; t < a.size(); ++t) {
        if (a[t] == b[t]) {
            continue;
        }
        // A difference right after the last run extends it, any other opens a new one: differences
        // at 5, 6 and 9 give {5, 6} and {9, 9}.
        if (!runs.empty() && runs.back().last + 1 == static_cast<std::int64_t>(t)) {
            runs.back().last = static_cast<std::int64_t>(t);
        } else {
            runs.push_back({static_cast<std::int64_t>(t), static_cast<std::int64_t>(t)});
        }
    }
    return runs;
}

// Sum of squared differences over the length of `a`. Being an energy, a tenth of it is a fall of
// 10 dB, which is how the tests use the factor 0.1.
double ErrorEnergy(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b)
{
    double sum = 0.0;
    for (std::size_t t = 0; t < a.size(); ++t) {
        // Converted before subtracting, so that neither the difference nor its square can overflow
        // an integer at 24-bit levels.
        const double d = double(a[t]) - double(b[t]);
        sum += d * d;
    }
    return sum;
}

// Music-like material: an AR process with a strongly coloured spectrum.
std::vector<double> Music(std::size_t n, double scale, std::uint32_t seed)
{
    const std::vector<double> model{1.0, -2.2, 2.3, -1.5, 0.7, -0.2};
    return ArProcess(model, n, scale, seed);
}

struct Crackled
{
    std::vector<std::int32_t> clean;
    std::vector<std::int32_t> damaged;
    // Counts impulses, not samples: one impulse of three samples adds 1.
    int events = 0;
};

// Impulses of 1-3 samples at -48 to -28 dBFS, `rate` a second, on clean.
Crackled AddCrackle(const std::vector<double>& clean,
                    std::int32_t fullScale,
                    std::uint32_t sampleRate,
                    double rate,
                    std::uint32_t seed)
{
    Crackled c;
    c.clean = Quantised(clean, fullScale);
    // Damage is added to the unrounded signal and both versions are rounded once, so they are
    // equal at every sample that no impulse touched.
    std::vector<double> damaged = clean;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Mean distance between impulses in samples: 44100 / 300 = 147.
    const double gap = sampleRate / rate;
    // Keeps 500 samples free at both ends. The steps are 0.5 to 1.5 gaps, so at a gap of 147
    // impulses start at least 73 samples apart and do not overlap. `clean` must hold more than 500
    // samples, because the subtraction is unsigned.
    for (double t = 500.0 + gap * unit(random); t + 10 < clean.size() - 500;
         t += gap * (0.5 + unit(random))) {
        // The draws for length, level, sign and step share one generator, so adding or reordering
        // a draw changes all the crackle that follows for the same seed. The remainder keeps the
        // length at 3 or less even if rounding made the product reach 3.
        const int length = 1 + static_cast<int>(3 * unit(random)) % 3;
        // Decibels to amplitude: at full scale 32768, -48 dB is about 130 steps and -28 dB about
        // 1305.
        const double level = fullScale * std::pow(10.0, (-48.0 + 20.0 * unit(random)) / 20.0);
        const double sign = unit(random) < 0.5 ? -1.0 : 1.0;
        for (int i = 0; i < length; ++i) {
            // Samples of one impulse share a sign and fade: 1.0, 0.7 and 0.4 of the level.
            damaged[static_cast<std::size_t>(t) + i] += sign * level * (1.0 - 0.3 * i);
        }
        ++c.events;
    }
    c.damaged = Quantised(damaged, fullScale);
    return c;
}

// The three amplitudes add up to 0.55, so the mix stays below about 18022 for a full scale of
// 32768. A larger `fullScale` than the one used for quantising, such as 60000, lets it reach 33000
// and clip.
std::vector<double> SineMix(std::size_t n, std::uint32_t sampleRate, double fullScale)
{
    std::vector<double> x(n);
    const double pi = 3.14159265358979323846;
    for (std::size_t t = 0; t < n; ++t) {
        const double s = double(t) / sampleRate;
        x[t] = fullScale *
               (0.3 * std::sin(2 * pi * 220.0 * s) + 0.2 * std::sin(2 * pi * 1375.0 * s + 1.0) +
                0.05 * std::sin(2 * pi * 6100.0 * s + 2.0));
    }
    return x;
}

struct FormatCase
{
    const char* name;
    std::uint32_t sampleRate;
    std::int32_t fullScale;
};

class CrackleIn : public testing::TestWithParam<FormatCase>
{
};

TEST_P(CrackleIn, IsFoundTheErrorFallsAndTheRepairsAreExactlyTheSamplesChanged)
{
    CrackleSettings settings;
    settings.sampleRate = GetParam().sampleRate;
    settings.fullScale = GetParam().fullScale;
    // One 16-bit step in the units of this format: 1 at 16 bits and 256 at 24 bits. Scaling the
    // music by it keeps music and crackle in the same proportion in all formats.
    const double step = settings.fullScale / 32768.0;
    const Crackled c = AddCrackle(Music(settings.sampleRate * 3, 30.0 * step, 1),
                                  settings.fullScale,
                                  settings.sampleRate,
                                  300.0,
                                  2);
    const Restored out = Restore(c.damaged, settings, 4096);
    ASSERT_EQ(out.samples.size(), c.damaged.size());
    // The error falls by more than 10 dB.
    EXPECT_LT(ErrorEnergy(out.samples, c.clean), 0.1 * ErrorEnergy(c.damaged, c.clean));
    // Exact both ways: an altered sample missing from the report fails, and so does a reported one
    // that kept its value.
    EXPECT_EQ(out.changes, Differences(out.samples, c.damaged));
    // A floor on how much was found, since a few loud repairs could lower the error on their own.
    EXPECT_GT(out.changes.size(), static_cast<std::size_t>(c.events / 2));
}

INSTANTIATE_TEST_SUITE_P(CrackleRestorer,
                         CrackleIn,
                         testing::Values(FormatCase{"Cd16", 44100, 32768},
                                         FormatCase{"Dat16At48k", 48000, 32768},
                                         FormatCase{"Studio24At96k", 96000, 8388608}),
                         [](const testing::TestParamInfo<FormatCase>& info) {
                             // The case name becomes part of the test name, so it must be unique
                             // in its suite and hold letters and digits without spaces or dashes.
                             return std::string(info.param.name);
                         });

TEST(CrackleRestorer, ImpulsesAFewSamplesApartAreEachRedrawn)
{
    // A faint impulse two samples before a strong one: placing the strong one must not be
    // pulled by the faint one's redrawing, which must not be pulled by the strong one's damage.
    const CrackleSettings settings;
    const std::vector<double> music = Music(44100 * 2, 30.0, 14);
    std::vector<double> damaged = music;
    std::vector<std::size_t> hit;
    // Places 87 groups, 997 samples apart, and leaves 1000 samples free at the ends.
    for (std::size_t t = 1000; t + 1000 < music.size(); t += 997) {
        damaged[t] += 400.0;
        damaged[t + 2] -= 1500.0;
        damaged[t + 3] += 1000.0;
        // The sample at t + 1 lies between the two impulses and is undamaged, so it is not
        // expected to change.
        hit.insert(hit.end(), {t, t + 2, t + 3});
    }
    const std::vector<std::int32_t> clean = Quantised(music, settings.fullScale);
    const std::vector<std::int32_t> in = Quantised(damaged, settings.fullScale);
    const Restored out = Restore(in, settings, 4096);
    EXPECT_LT(ErrorEnergy(out.samples, clean), 0.1 * ErrorEnergy(in, clean));
    std::size_t redrawn = 0;
    for (const std::size_t t : hit) {
        // Adds 1 where the output differs from the input. A redraw that happens to land on the
        // damaged value counts as missed, which the margin below allows for.
        redrawn += out.samples[t] != in[t];
    }
    // Whole-number arithmetic: 261 damaged samples give a limit of 234, so at least 235 must have
    // changed.
    EXPECT_GT(redrawn, hit.size() * 9 / 10);
}

TEST(CrackleRestorer, LeavesClicksToTheDetectionPasses)
{
    // Smooth clicks of 4 to 10 samples at 96 kHz, just above crackle's loudness, some ringing:
    // the model follows part of each, so a redraw of what it finds would leave a click half
    // repaired. Nothing is changed there.
    CrackleSettings settings;
    settings.sampleRate = 96000;
    const std::vector<double> music = Music(96000 * 2, 30.0, 21);
    std::vector<double> damaged = music;
    std::vector<std::pair<std::size_t, int>> clicks;
    int length = 4;
    for (std::size_t t = 3000; t + 3000 < music.size(); t += 6007) {
        // Even lengths go up and odd ones down, with peaks from 2400 at 4 samples to 3000 at 10.
        const double peak = (length % 2 == 0 ? 1.0 : -1.0) * (2000.0 + 100.0 * length);
        for (int i = 0; i < length; ++i) {
            // Clicks of 8 to 10 samples ring: every second sample turns over at 0.6 of its size.
            // Shorter ones stay a plain bump.
            const double ring = length > 7 && i % 2 == 1 ? -0.6 : 1.0;
            // A half sine whose zeros fall just outside the click, so that all `length` samples
            // are damaged: at length 4 the factors are 0.59, 0.95, 0.95 and 0.59.
            damaged[t + static_cast<std::size_t>(i)] +=
                peak * ring * std::sin(std::numbers::pi * (i + 1) / (length + 1));
        }
        clicks.emplace_back(t, length);
        // Runs through 4 to 10 and starts again, so every length is met at several places in the
        // music.
        length = length == 10 ? 4 : length + 1;
    }
    const std::vector<std::int32_t> in = Quantised(damaged, settings.fullScale);
    const Restored out = Restore(in, settings, 4096);
    ASSERT_EQ(out.samples.size(), in.size());
    for (const auto& [t, width] : clicks) {
        int changed = 0;
        // The check takes in 100 samples either side, because a repair beside the click would be
        // as wrong as one inside it. The first click is at 3000, so the subtraction cannot wrap.
        for (std::size_t n = t - 100; n < t + static_cast<std::size_t>(width) + 100; ++n) {
            changed += out.samples[n] != in[n] ? 1 : 0;
        }
        EXPECT_EQ(changed, 0) << "click of " << width << " at " << t;
    }
}

TEST(CrackleRestorer, TheSplitIntoPushesChangesNothingAndMemoryStaysBounded)
{
    CrackleSettings settings;
    settings.sampleRate = 48000;
    const Crackled c = AddCrackle(Music(48000 * 3, 30.0, 4), settings.fullScale, 48000, 200.0, 5);
    // The reference run gets the whole recording in one push. Its backlog is not checked, only its
    // output.
    const Restored whole = Restore(c.damaged, settings, c.damaged.size());
    ASSERT_EQ(whole.samples.size(), c.damaged.size());
    // Without this the comparisons below would also pass for a restorer that repairs nothing.
    ASSERT_FALSE(whole.changes.empty());
    // From single samples up to a push far longer than a block, with sizes that do not divide the
    // 144000 samples evenly among them.
    for (const std::size_t chunk :
         {std::size_t{1}, std::size_t{999}, std::size_t{2229}, std::size_t{40000}}) {
        const Restored split = Restore(c.damaged, settings, chunk);
        EXPECT_EQ(split.samples, whole.samples) << chunk;
        // The limit is 53496 samples out of 144000, so a restorer that waited for Finish would
        // fail.
        EXPECT_EQ(split.changes, whole.changes) << chunk;
        // About 18 blocks are held back, never the whole recording.
        EXPECT_LT(split.mostHeld, 24 * 2229) << chunk;
    }
}

struct Interleaved
{
    std::vector<std::int32_t> frames;
    std::vector<CrackleRepair> repairs;
};

// Streams interleaved stereo frames through CrackleFrames in pushes of 1777 frames.
Interleaved RestoreFrames(const std::vector<std::int32_t>& frames,
                          const CrackleSettings& settings,
                          bool parallel)
{
    // The first argument is the channel count. The factors of 2 below must match it.
    CrackleFrames restorer(2, settings, parallel);
    Interleaved out;
    std::vector<std::int32_t> buffer(2 * 1000);
    const auto pull = [&] {
        while (const std::size_t n = restorer.Pull(buffer)) {
            // Pull counts frames, not samples, so twice that many values are copied; the buffer
            // has room for 1000 frames.
            out.frames.insert(out.frames.end(), buffer.begin(), buffer.begin() + 2 * n);
        }
        const std::vector<CrackleRepair> taken = restorer.TakeRepairs();
        out.repairs.insert(out.repairs.end(), taken.begin(), taken.end());
    };
    // Steps by whole frames, so every push begins with a left sample. The last push is shorter:
    // 30000 frames leave 1568 after 16 full pushes.
    for (std::size_t i = 0; i < frames.size(); i += 2 * 1777) {
        restorer.Push(
            std::span(frames).subspan(i, std::min<std::size_t>(2 * 1777, frames.size() - i)));
        pull();
    }
    restorer.Finish();
    pull();
    return out;
}

TEST(CrackleRestorer, InterleavedFramesRestoreEachChannelApartOnOneThreadOrTwo)
{
    const CrackleSettings settings;
    const Crackled left = AddCrackle(Music(30000, 30.0, 10), settings.fullScale, 44100, 300.0, 11);
    // Other seeds and a third of the crackle rate on the right, so that swapped or mixed channels
    // cannot give the expected result.
    const Crackled right = AddCrackle(Music(30000, 30.0, 12), settings.fullScale, 44100, 100.0, 13);
    std::vector<std::int32_t> frames;
    for (std::size_t t = 0; t < left.damaged.size(); ++t) {
        frames.push_back(left.damaged[t]);
        frames.push_back(right.damaged[t]);
    }
    // The expected output comes from the single-channel restorer, pushed in other sizes than the
    // frames are. That is fair only because the split into pushes does not matter, which the test
    // above checks.
    const Restored leftApart = Restore(left.damaged, settings, 4096);
    const Restored rightApart = Restore(right.damaged, settings, 4096);
    std::vector<std::int32_t> expectedFrames;
    for (std::size_t t = 0; t < left.damaged.size(); ++t) {
        expectedFrames.push_back(leftApart.samples[t]);
        expectedFrames.push_back(rightApart.samples[t]);
    }
    std::vector<CrackleRepair> expectedRepairs;
    for (const ChangedSpan& s : leftApart.changes) {
        expectedRepairs.push_back({0, s.first, s.last});
    }
    for (const ChangedSpan& s : rightApart.changes) {
        expectedRepairs.push_back({1, s.first, s.last});
    }
    // Makes sure that there are repairs whose order and channel can be compared.
    ASSERT_FALSE(expectedRepairs.empty());
    // Repairs come in frame order, then channel.
    std::sort(expectedRepairs.begin(),
              expectedRepairs.end(),
              [](const CrackleRepair& a, const CrackleRepair& b) {
                  // With repairs on both channels at frame 500, channel 0 comes first, and both
                  // come before any that starts at 501.
                  return std::tie(a.first, a.channel) < std::tie(b.first, b.channel);
              });
    // Both ways must give the same frames and the same order of repairs, so the order may not
    // depend on which thread finishes first.
    for (const bool parallel : {false, true}) {
        const Interleaved out = RestoreFrames(frames, settings, parallel);
        EXPECT_EQ(out.frames, expectedFrames) << parallel;
        EXPECT_EQ(out.repairs, expectedRepairs) << parallel;
    }
}

struct CleanCase
{
    const char* name;
    std::uint32_t sampleRate;
    std::int32_t fullScale;
    // Kept unrounded; the test quantises it to the case's full scale before use.
    std::vector<double> samples;
};

class CleanInput : public testing::TestWithParam<CleanCase>
{
};

TEST_P(CleanInput, ComesOutBitIdentical)
{
    const CleanCase& c = GetParam();
    CrackleSettings settings;
    settings.sampleRate = c.sampleRate;
    settings.fullScale = c.fullScale;
    const std::vector<std::int32_t> in = Quantised(c.samples, c.fullScale);
    const Restored out = Restore(in, settings, 10000);
    // Equality, not a tolerance: one sample off by one step is a failure.
    EXPECT_EQ(out.samples, in);
    EXPECT_TRUE(out.changes.empty());
}

// Noise of a few steps only, as near-silence on a quiet record.
std::vector<double> Hiss(std::size_t n, double level)
{
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(9);
    std::normal_distribution<double> white(0.0, level);
    std::vector<double> x(n);
    for (double& v : x) {
        v = white(random);
    }
    return x;
}

// Struck notes over near-silence: a smooth 2 ms attack to 0.6 full scale and a decay, three
// partials. (An attack with a corner in it, from near-silence, is an impulse to the model.)
std::vector<double> Notes(std::size_t n, double fullScale)
{
    std::vector<double> x = Hiss(n, 2.0);
    // 88 samples are 2 ms at 44100 Hz.
    const double attack = 88.0;
    const double pi = 3.14159265358979323846;
    // Every note sounds to the end of the signal, so the notes overlap. After 11000 samples the
    // one before has decayed to about 0.026 of its level.
    for (std::size_t onset = 5000; onset < n; onset += 11000) {
        for (std::size_t i = 0; onset + i < n; ++i) {
            // A raised cosine: 0 at the onset, 0.5 at sample 44 and 1 at 88, flat at both ends, so
            // it joins the noise before and the decay after without a corner.
            const double rise = i < attack ? 0.5 * (1.0 - std::cos(pi * i / attack)) : 1.0;
            const double envelope = rise * std::exp(-double(i) / 3000.0);
            x[onset + i] += 0.6 * fullScale * envelope *
                            (0.6 * std::sin(0.031 * i) + 0.3 * std::sin(0.093 * i + 0.5) +
                             0.1 * std::sin(0.155 * i + 1.0));
        }
    }
    return x;
}

// The cases include the awkward ends of the range: 700 samples that arrive in a single push, and
// pure zeros, which give a model no energy to fit.
INSTANTIATE_TEST_SUITE_P(
    CrackleRestorer,
    CleanInput,
    testing::Values(CleanCase{"SineMix16", 44100, 32768, SineMix(44100 * 2, 44100, 32768.0)},
                    CleanCase{
                        "SineMix24At96k", 96000, 8388608, SineMix(96000 * 2, 96000, 8388608.0)},
                    CleanCase{"ShortFile", 44100, 32768, SineMix(700, 44100, 32768.0)},
                    CleanCase{"Silence", 44100, 32768, std::vector<double>(30000, 0.0)},
                    CleanCase{"NearSilence", 44100, 32768, Hiss(44100, 1.5)},
                    CleanCase{"StruckNotes", 44100, 32768, Notes(44100 * 2, 32768.0)}),
    [](const testing::TestParamInfo<CleanCase>& info) { return std::string(info.param.name); });

TEST(CrackleRestorer, LeavesImpulsesTooLargeForCrackleAndTheirSurroundingsAlone)
{
    const CrackleSettings settings;
    std::vector<double> x = Music(44100, 30.0, 6);
    // A click of 0.3 full scale, and crackle 30 samples after it.
    x[20000] += 0.3 * 32768;
    x[20001] -= 0.2 * 32768;
    x[20031] += 800.0;
    // Crackle on its own, which is repaired.
    x[30000] += 800.0;
    const std::vector<std::int32_t> in = Quantised(x, settings.fullScale);
    const Restored out = Restore(in, settings, 4096);
    // Covers the click, the crackle after it and 64 samples beyond on both sides.
    for (std::size_t t = 20000 - 64; t <= 20031 + 64; ++t) {
        EXPECT_EQ(out.samples[t], in[t]) << t;
    }
    // Shows that the restorer was at work on this input and did not simply pass everything
    // through.
    EXPECT_NE(out.samples[30000], in[30000]);
}

// Noise with little above a few hundred hertz and nothing above 20 kHz, peaking at `peak`: at
// high rates the model of such material follows a smooth bump in part.
std::vector<double>
BandLimitedRumble(std::size_t n, std::uint32_t sampleRate, double peak, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    const double pi = 3.14159265358979323846;
    const int half = 200;
    // At 96000 Hz this is about 0.208.
    const double cutoff = 20000.0 / sampleRate; // cycles per sample
    std::vector<double> kernel(2 * half + 1);
    for (int k = -half; k <= half; ++k) {
        // The low-pass kernel, with its limit of 1 at the centre, where the formula would divide
        // zero by zero. The window on the next line fades it out towards both ends.
        const double sinc = k == 0 ? 1.0 : std::sin(2 * pi * cutoff * k) / (2 * pi * cutoff * k);
        const double hann = 0.5 + 0.5 * std::cos(pi * k / (half + 1));
        kernel[static_cast<std::size_t>(k + half)] = sinc * hann;
    }
    // The extra length keeps white[t + k] inside the vector for the last sample.
    std::vector<double> white(n + kernel.size());
    for (double& w : white) {
        w = normal(random);
    }
    const double pole = std::exp(-2 * pi * 300.0 / sampleRate);
    std::vector<double> x(n);
    double low = 0.0;
    for (std::size_t t = 0; t < n; ++t) {
        double band = 0.0;
        for (std::size_t k = 0; k < kernel.size(); ++k) {
            band += kernel[k] * white[t + k];
        }
        // A one-pole low-pass at 300 Hz, run after the kernel so that most of the energy ends up
        // low. At 96000 Hz the pole is about 0.981.
        low = pole * low + (1.0 - pole) * band;
        x[t] = low;
    }
    double largest = 0.0;
    for (const double v : x) {
        largest = std::max(largest, std::abs(v));
    }
    for (double& v : x) {
        // Sets the level at the end, which is why the kernel needs no scaling to unit gain.
        v *= peak / largest;
    }
    return x;
}

struct WideClickCase
{
    const char* name;
    std::uint32_t sampleRate;
    int width;   // samples of the click's raised-cosine bump
    double peak; // in 16-bit steps
};

class WideClick : public testing::TestWithParam<WideClickCase>
{
};

// A smooth click wider than crackle is explained by no short impulse; the model's ringing after
// it must not be redrawn as crackle, since the detection pass's line across the click would then
// end on a changed sample.
TEST_P(WideClick, LeavesTheClickAndWhatFollowsItToTheDetectionPasses)
{
    const WideClickCase& c = GetParam();
    CrackleSettings settings;
    settings.sampleRate = c.sampleRate;
    settings.strength = 2;
    // One second of material, with the click placed in the middle.
    std::vector<double> x = BandLimitedRumble(c.sampleRate, c.sampleRate, 2000.0, 1);
    const double pi = 3.14159265358979323846;
    const std::size_t at = c.sampleRate / 2;
    for (int i = 0; i < c.width; ++i) {
        // Half a sine with its zeros just outside the bump. At width 8 and peak 12000 the two
        // middle samples get about 11818.
        x[at + i] += c.peak * std::sin(pi * (i + 1) / (c.width + 1));
    }
    x[at + c.sampleRate / 4] += 900.0; // crackle well away, which is repaired
    const std::vector<std::int32_t> in = Quantised(x, settings.fullScale);
    const Restored out = Restore(in, settings, 4096);
    // 64 samples at 44100 Hz, stretched to the same time at other rates: 139 at 96000 Hz.
    const std::size_t guard = 64 * c.sampleRate / 44100;
    for (std::size_t t = at - guard; t < at + c.width + guard; ++t) {
        EXPECT_EQ(out.samples[t], in[t]) << t - at;
    }
    // The lone impulse must change, or the loop above would prove nothing.
    EXPECT_NE(out.samples[at + c.sampleRate / 4], in[at + c.sampleRate / 4]);
}

INSTANTIATE_TEST_SUITE_P(CrackleRestorer,
                         WideClick,
                         testing::Values(WideClickCase{"Smooth96k", 96000, 8, 12000.0},
                                         WideClickCase{"Lower96k", 96000, 10, 6000.0}),
                         [](const testing::TestParamInfo<WideClickCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(CrackleRestorer, LeavesImpulsesAtTheClipLevelAlone)
{
    std::vector<double> x = SineMix(44100, 44100, 32768.0);
    ClipLevelScan scan;
    std::vector<std::int32_t> in = Quantised(x, 32768);
    for (std::int32_t& v : in) {
        // The mix peaks above 12000, so its tops are cut flat and many samples share the extreme
        // value.
        v = std::clamp(v, -12000, 12000);
    }
    // Impulses against a clipped stretch and far from one.
    std::vector<std::size_t> nearClip;
    for (std::size_t t = 1000; t < in.size() - 1000; ++t) {
        // Finds the last sample of a flat top; the impulse goes two samples after it. Places are
        // collected first and damaged afterwards, so the search sees the clipped signal alone.
        if (in[t] == 12000 && in[t + 1] < 12000) {
            nearClip.push_back(t + 2);
        }
    }
    ASSERT_GT(nearClip.size(), 10u);
    for (const std::size_t t : nearClip) {
        in[t] -= 900;
    }
    // Scanned after the damage. The impulses point downwards from the top, so they do not raise
    // the extreme.
    scan.Add(in);
    CrackleSettings settings;
    settings.clipLevel = scan.Level();
    EXPECT_EQ(settings.clipLevel, 12000);
    const Restored out = Restore(in, settings, 4096);
    for (const std::size_t t : nearClip) {
        EXPECT_EQ(out.samples[t], in[t]) << t;
    }
}

TEST(CrackleRestorer, ClipLevelScanFindsOnlyPiledUpExtremes)
{
    ClipLevelScan unclipped;
    unclipped.Add(Quantised(SineMix(44100, 44100, 32768.0), 32768));
    // Zero means that no clip level was found.
    EXPECT_EQ(unclipped.Level(), 0);

    // A 16-bit recording clipped at full scale piles up at +32767 and -32768; one click above a
    // lower clip level does not hide it.
    ClipLevelScan clipped;
    std::vector<std::int32_t> in = Quantised(SineMix(44100, 44100, 60000.0), 32768);
    clipped.Add(in);
    // The level is a magnitude, taken here from the negative side, which reaches one step further.
    EXPECT_EQ(clipped.Level(), 32768);
    ClipLevelScan limited;
    for (std::int32_t& v : in) {
        v = std::clamp(v, -20000, 20000);
    }
    // A single sample above the pile at 20000, as a click on a limited recording would be.
    in[100] = 31000;
    limited.Add(in);
    EXPECT_EQ(limited.Level(), 20000);
}

TEST(CrackleRestorer, StrengthSetsTheThreshold)
{
    EXPECT_EQ(CrackleThreshold(kDefaultCrackleStrength), 6.0);
    EXPECT_GT(CrackleThreshold(kMinCrackleStrength), CrackleThreshold(kDefaultCrackleStrength));
    EXPECT_LT(CrackleThreshold(kMaxCrackleStrength), CrackleThreshold(kDefaultCrackleStrength));
    // Strengths above the maximum count as the maximum.
    EXPECT_EQ(CrackleThreshold(kMaxCrackleStrength + 5), CrackleThreshold(kMaxCrackleStrength));

    const Crackled c = AddCrackle(Music(44100 * 2, 30.0, 7), 32768, 44100, 300.0, 8);
    CrackleSettings gentle;
    gentle.strength = kMinCrackleStrength;
    CrackleSettings strong;
    strong.strength = kMaxCrackleStrength;
    const auto changed = [&](const CrackleSettings& s) {
        const Restored out = Restore(c.damaged, s, 8192);
        // Counts runs of changed samples, so one impulse redrawn over three samples in a row adds
        // 1.
        return Differences(out.samples, c.damaged).size();
    };
    // A lower threshold lets fainter impulses through, so the strongest setting must alter more
    // places than the gentlest.
    EXPECT_LT(changed(gentle), changed(strong));
}

} // namespace
