#pragma once

// Every text the engine shows, in one place. "%s" stands for a path.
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
inline constexpr const char* kNoTempFile = "Can't create a temporary file in \"%s\".";
inline constexpr const char* kBadPassCount = "The number of passes must be 1, 2 or 3.";
inline constexpr const char* kBadParameters =
    "The parameters of pass %d are out of range: shoulders must be 5 to 32767, pop window 2 to "
    "32767 and sensitivity 10 to 100.";

} // namespace engine::messages
