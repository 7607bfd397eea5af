// SPDX-License-Identifier: GPL-3.0-or-later
// tamrel-quality-fixture DIR: writes the quality test's fixture, DIR/clicks.wav (three seconds of
// plucked strings over a faint noise floor, 16-bit stereo 44100 Hz, with clicks and crackle
// added) and DIR/clicks-damage.txt (every damaged sample with its clean value). Run once; the
// files are committed, so the same bytes are measured on every machine.

#include "tests/support/WavBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::size_t kFrames = kRate * 3;
constexpr std::size_t kGuard = 64; // frames kept free around each impulse

// A fixed linear congruential generator, so that the fixture does not depend on the library.
class Random
{
public:
    double Uniform() // [0, 1)
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11) / 9007199254740992.0;
    }

    int Between(int low, int high) { return low + static_cast<int>(Uniform() * (high - low + 1)); }

private:
    std::uint64_t state_ = 0x7a3e1d5c9b2f4861ULL;
};

// Karplus-Strong strings: a burst of noise in a delay line that loses its highs on every trip,
// which sounds and looks like a plucked string, sharp attack included.
std::vector<double> PluckedStrings(Random& random)
{
    const double notes[] = {196.00, 246.94, 293.66, 392.00, 329.63, 293.66, 246.94, 220.00};
    std::vector<double> out(kFrames, 0.0);
    const std::size_t spacing = kRate * 3 / 8;
    for (std::size_t i = 0; i * spacing < kFrames; ++i) {
        std::vector<double> line(static_cast<std::size_t>(kRate / notes[i % 8]));
        for (double& v : line) {
            v = random.Uniform() * 2 - 1;
        }
        for (std::size_t n = i * spacing, k = 0; n < kFrames; ++n, ++k) {
            const std::size_t at = k % line.size();
            const double next = line[(at + 1) % line.size()];
            out[n] += 5000.0 * line[at];
            line[at] = 0.996 * 0.5 * (line[at] + next);
        }
    }
    return out;
}

struct DamagedSample
{
    std::size_t frame;
    int channel; // 1 left, 2 right
    std::int16_t clean;
    std::int16_t damaged;
};

std::int16_t Clip(double v)
{
    return static_cast<std::int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
}

// Adds count impulses of shortest..longest frames and peaks low..high to one channel, each a
// spike that rises and falls, every second one ringing back.
void AddImpulses(testing_support::Frames& frames,
                 std::vector<bool>& taken,
                 int channel,
                 int count,
                 int shortest,
                 int longest,
                 double low,
                 double high,
                 Random& random,
                 std::vector<DamagedSample>& damage)
{
    for (int added = 0; added < count;) {
        const int length = random.Between(shortest, longest);
        const auto first = static_cast<std::size_t>(
            random.Between(static_cast<int>(kGuard), static_cast<int>(kFrames - kGuard) - longest));
        if (std::any_of(taken.begin() + static_cast<std::ptrdiff_t>(first - kGuard),
                        taken.begin() + static_cast<std::ptrdiff_t>(first + length + kGuard),
                        [](bool t) { return t; })) {
            continue;
        }
        const double peak =
            (low + random.Uniform() * (high - low)) * (random.Uniform() < 0.5 ? -1 : 1);
        for (int j = 0; j < length; ++j) {
            const std::size_t n = first + static_cast<std::size_t>(j);
            taken[n] = true;
            auto& sample = channel == 1 ? frames[n].first : frames[n].second;
            const double shape = std::sin(3.141592653589793 * (j + 1) / (length + 1)) *
                                 (added % 2 == 1 && j % 2 == 1 ? -0.6 : 1.0);
            const std::int16_t before = sample;
            sample = Clip(sample + peak * shape);
            damage.push_back({n, channel, before, sample});
        }
        ++added;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: tamrel-quality-fixture DIR\n");
        return 64;
    }
    const std::string dir = argv[1];
    Random random;
    const auto strings = PluckedStrings(random);
    testing_support::Frames frames(kFrames);
    for (std::size_t n = 0; n < kFrames; ++n) {
        // A faint floor of noise, as every transfer has; the strings sit left of centre.
        frames[n] = {Clip(0.8 * strings[n] + 12 * (random.Uniform() - 0.5)),
                     Clip(0.5 * strings[n] + 12 * (random.Uniform() - 0.5))};
    }
    std::vector<DamagedSample> damage;
    for (int channel = 1; channel <= 2; ++channel) {
        std::vector<bool> taken(kFrames, false);
        AddImpulses(frames, taken, channel, 6, 1, 10, 2000, 12000, random, damage); // clicks
        AddImpulses(frames, taken, channel, 15, 1, 3, 200, 800, random, damage);    // crackle
    }
    std::sort(damage.begin(), damage.end(), [](const auto& a, const auto& b) {
        return a.frame != b.frame ? a.frame < b.frame : a.channel < b.channel;
    });

    testing_support::WriteFile(dir + "/clicks.wav", testing_support::CanonicalWav(frames, kRate));
    std::ofstream list(dir + "/clicks-damage.txt");
    list << "# frame (from 0), channel (1 left, 2 right), clean value, damaged value\n";
    for (const auto& d : damage) {
        list << d.frame << ' ' << d.channel << ' ' << d.clean << ' ' << d.damaged << '\n';
    }
    return list.flush() ? 0 : 1;
}
