// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/ListeningClip.h"

#include <gtest/gtest.h>

namespace {

using review::Frame;
using review::Listen;
using review::ListeningClip;

// Checks that a ListeningClip renders source, result or their difference as interleaved 16-bit
// samples from one shared position. The Render helper asks the clip for a number of frames and
// trims the buffer to the count it returns, so tests can compare whole vectors. Clip supplies
// three frames whose values reach both ends of the 16-bit range.
std::vector<std::int16_t>
Render(ListeningClip& clip, std::size_t frames, std::size_t* rendered = nullptr)
{
    // The filler 99 makes a frame that was counted but not written show up in the comparison.
    std::vector<std::int16_t> out(frames * 2, 99);
    const std::size_t n = clip.Render(out.data(), frames);
    if (rendered != nullptr) {
        *rendered = n;
    }
    out.resize(n * 2);
    return out;
}

ListeningClip Clip()
{
    // The source comes first and the result second. 1 - 1/32768 is the largest value that 16 bits
    // can hold, 32767.
    return ListeningClip({{0.5f, -0.5f}, {0.25f, 1.0f - 1.0f / 32768}, {-1.0f, 0.0f}},
                         {{0.25f, -0.5f}, {0.25f, -1.0f}, {1.0f - 1.0f / 32768, 0.0f}});
}

TEST(ListeningClip, RendersWhatIsChosenAndSwitchesAtTheSamePosition)
{
    ListeningClip clip = Clip();
    clip.SetListen(Listen::Source);
    // Samples scale by 32768, so 0.5 becomes 16384.
    EXPECT_EQ(Render(clip, 1), (std::vector<std::int16_t>{16384, -16384}));
    clip.SetListen(Listen::Result);
    EXPECT_EQ(clip.Position(), 1u);
    EXPECT_EQ(Render(clip, 1), (std::vector<std::int16_t>{8192, -32768}));
    clip.SetListen(Listen::Difference);
    // -1 - (1 - 2^-15) is below full scale: clipped, not wrapped.
    EXPECT_EQ(Render(clip, 1), (std::vector<std::int16_t>{-32768, 0}));
    clip.Rewind();
    // Rewind keeps the choice of Difference, which is source minus result: 0.5 - 0.25 gives 8192.
    // The right channel of the second frame is nearly 2 and is clipped to 32767.
    EXPECT_EQ(Render(clip, 2), (std::vector<std::int16_t>{8192, 0, 0, 32767}));
}

TEST(ListeningClip, EndsOrLoops)
{
    ListeningClip clip = Clip();
    clip.SetListen(Listen::Source);
    std::size_t rendered = 0;
    // Five frames are asked for and three exist, so six samples come back.
    EXPECT_EQ(Render(clip, 5, &rendered).size(), 6u);
    EXPECT_EQ(rendered, 3u);
    EXPECT_TRUE(Render(clip, 5).empty());

    clip.SetLoop(true);
    // The clip stands at its end when looping is turned on, so this call starts over at frame 0,
    // plays the three frames and wraps within the same buffer to frame 0 again.
    EXPECT_EQ(Render(clip, 4, &rendered),
              (std::vector<std::int16_t>{16384, -16384, 8192, 32767, -32768, 0, 16384, -16384}));
    EXPECT_EQ(clip.Position(), 1u);
}

} // namespace
