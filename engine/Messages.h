// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every text the engine shows, in one place. "%s" stands for a path, as the user gave it.
namespace engine::messages {

inline constexpr const char* kOverwriteSource =
    "Are you sure you want to overwrite the source file?";
inline constexpr const char* kNotWav = "File \"%s\" is not a .WAV file.";
inline constexpr const char* kCantOpen = "Can't open file \"%s\".";
inline constexpr const char* kNotCompatible =
    "File \"%s\" is not a compatible format.\n\n\rSee Tamrel Help for details on supported "
    "formats.";
inline constexpr const char* kNoTempSpace = "Insufficient disk space for temporary file(s).";
inline constexpr const char* kNoTargetSpace = "Insufficient disk space for Target file.";
inline constexpr const char* kSaveFailed =
    "Error renaming or saving temporary file to Target filename.";
inline constexpr const char* kResultKept = "\n\nThe result is kept in \"%s\".";
inline constexpr const char* kNoMemory =
    "Could not allocate memory for this activity.\n\n\rTry closing some windows, then try again.";
inline constexpr const char* kCantCreate = "\n Error creating file \"%s\"\n";
inline constexpr const char* kWriteFailed = "Error writing file \"%s\".";
inline constexpr const char* kReadFailed = "Error reading file \"%s\".";
inline constexpr const char* kRestorationNeedsPcm =
    "The thump and crackle passes take PCM samples only; \"%s\" holds floating-point ones.";
inline constexpr const char* kFlacTargetNeedsPcm =
    "A FLAC target holds PCM samples only; \"%s\" holds floating-point ones.";
inline constexpr const char* kNoTempFile = "Can't create a temporary file in \"%s\".";
inline constexpr const char* kBadPassCount = "The number of passes must be 1, 2 or 3.";
inline constexpr const char* kBadStrength =
    "The strengths of the thump and crackle passes must be 1 to 10, or 0 to leave the pass out.";
inline constexpr const char* kBadParameters =
    "The parameters of pass %d are out of range: shoulders must be 5 to 32767, pop window 2 to "
    "32767 and sensitivity 10 to 100.";
// "%s" here is the sample rate in Hz; the detail gives the widths it leads to.
inline constexpr const char* kRateTooHigh =
    "The sample rate of %s Hz is too high for the default widths of pass %d.";
inline constexpr const char* kRateTooHighDetail =
    "They would be %s (shoulders) and %s (pop window) sample frames; at most 32767 are possible. "
    "Give the widths of the pass yourself.";
inline constexpr const char* kTargetNotRegular =
    "The target \"%s\" is not a regular file; nothing has been written.";
inline constexpr const char* kTargetNotCreatable =
    "The result can't be saved as \"%s\"; nothing has been written.";

// The second part of a message: what was found, and what is needed where it says so. Those of a
// refused format chunk are the format rule's (wave/FormatTexts.h).
namespace details {

inline constexpr const char* kEmptyFile = "an empty file";
inline constexpr const char* kNotRiffWave = "not a RIFF WAVE file";
inline constexpr const char* kNoDs64 = "an RF64 or BW64 file without its ds64 chunk";
inline constexpr const char* kNoFormatChunk = "no format chunk";
inline constexpr const char* kFormatCutShort = "a format chunk cut short";
inline constexpr const char* kNoDataChunk = "no data chunk";
inline constexpr const char* kNotFlacSignature = "not a FLAC file: no FLAC signature";
inline constexpr const char* kTooManyFrames =
    "more than 4294967294 sample frames, the most a job counts";

inline constexpr const char* kPipe = "It is a named pipe.";
inline constexpr const char* kCharacterDevice = "It is a character device.";
inline constexpr const char* kBlockDevice = "It is a block device.";
inline constexpr const char* kSocket = "It is a socket.";
inline constexpr const char* kFolder = "It is a folder.";
inline constexpr const char* kDanglingLink = "It is a symbolic link that leads nowhere.";
// "%s" is the folder, followed by the system's error text.
inline constexpr const char* kFolderRefused = "\"%s\": ";

} // namespace details

} // namespace engine::messages
