// SPDX-License-Identifier: GPL-3.0-or-later
// tamrel-demo-wav OUT.wav [seconds]: writes the demo recording, a music-like signal with record
// ticks at known places, for trying out and measuring tamrel-cli.

#include "tools/DemoRecording.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// Reads the output path and an optional length, has the recording written, then prints how many
// ticks each channel holds. The counts come from ClicksIn, not from the file.
int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3 || std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help") {
        std::fprintf(stderr,
                     "Usage: tamrel-demo-wav OUT.wav [seconds]\n"
                     "Writes %g seconds (or the length given) of a music-like 16-bit stereo\n"
                     "44100 Hz signal with a tick every half second from 0.25 s on: in the left\n"
                     "channel, then the right, then both, over and over.\n",
                     demo::kDefaultSeconds);
        // Two arguments in argc can only mean that help was asked for, which is a success.
        return argc == 2 ? 0 : 64;
    }
    double seconds = demo::kDefaultSeconds;
    if (argc == 3) {
        char* end = nullptr;
        seconds = std::strtod(argv[2], &end);
        // Refuses text with no number at its start and text with a tail, such as "8s".
        if (end == argv[2] || *end != '\0') {
            std::fprintf(stderr, "tamrel-demo-wav: '%s' is not a number of seconds\n", argv[2]);
            return 64;
        }
    }
    std::string error;
    if (!demo::WriteDemoRecording(argv[1], seconds, error)) {
        std::fprintf(stderr, "tamrel-demo-wav: %s\n", error.c_str());
        return 1;
    }
    // Comes after the write, which has by then refused lengths that FramesFor can't convert.
    const auto clicks = demo::ClicksIn(demo::FramesFor(seconds));
    std::size_t left = 0;
    std::size_t right = 0;
    for (const auto& click : clicks) {
        left += click.left ? 1 : 0;
        right += click.right ? 1 : 0;
    }
    // Shows the length rounded to whole frames, and a tick in both channels counts once in each.
    std::printf("%s: %.3f s, %zu ticks in the left channel, %zu in the right\n",
                argv[1],
                static_cast<double>(demo::FramesFor(seconds)) / demo::kSampleRate,
                left,
                right);
    return 0;
}
