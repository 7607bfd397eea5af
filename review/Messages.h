// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every text the review shows, in one place: the take-back's outcomes (in the review window's
// message boxes and on tamrel-cli's standard error alike), the labels export's failure and why
// a line of a labels file cannot be read. "%s" stands for a path, as the user gave it.
namespace review::messages {

inline constexpr const char* kSourceUnreadable = "Can't read the source \"%s\".";
inline constexpr const char* kResultUnreadable = "Can't read the result \"%s\".";
inline constexpr const char* kLayoutsDiffer =
    "\"%s\" does not hold the same kind and number of sample frames as the source, so no repair "
    "can be taken back.";
inline constexpr const char* kSpanOutside =
    "A repair to take back reaches past the end of the recording.";
inline constexpr const char* kChannelMissing =
    "A repair to take back is of a channel the recording does not have.";
inline constexpr const char* kResultReadOnly = "\"%s\" is read-only; it was not changed.";
inline constexpr const char* kWriteFailed =
    "Could not write \"%s\" (is the disk full?); it was not changed.";
inline constexpr const char* kStopped = "Stopped: \"%s\" was not changed.";

inline constexpr const char* kLabelsNotWritten = "Could not write the labels file \"%s\".";

// Why a labels line cannot be read, after "line N: ".
namespace labels {

inline constexpr const char* kNoTabs = "expected start, end and label separated by tabs";
inline constexpr const char* kBadTimes = "the times must be seconds such as 1.000907";
inline constexpr const char* kBadLabel =
    "the label must be \"pass 1 left\" or the like (pass 1 to 3, thumps or crackle; left or right, "
    "mono for a file of one channel)";
inline constexpr const char* kEmptySpan = "the span ends before a whole frame has begun";
inline constexpr const char* kSpanTooFar = "the span lies beyond the end of any WAV file";
inline constexpr const char* kPastTheEnd = "the span reaches past the end of the recording";
inline constexpr const char* kNoSuchChannel =
    "the recording has one channel (mono), so it has no right channel";
inline constexpr const char* kNoMonoChannel =
    "the recording has two channels (stereo), so the label must name left or right, not mono";

} // namespace labels

} // namespace review::messages
