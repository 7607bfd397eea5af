// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/TempDirectory.h"

#include <string>

// Every text the window program writes itself, beside the captions and hints of its forms (those
// stand in the .ui files): titles, captions that change, questions and warnings, the format line.
namespace ui::texts {

// Main window title: kTitlePrefix + a name, optionally followed by kModifiedMarker.
inline constexpr const char* kTitlePrefix = "Tamrel - ";
inline constexpr const char* kDefaults = "Defaults";
inline constexpr const char* kModified = "(modified)"; // looked for anywhere in the title
inline constexpr const char* kModifiedMarker = " (modified)";
inline constexpr int kMaxTitleLength = 99; // characters

// The preset stored at every exit and loaded at every start.
inline constexpr const char* kExitPreset = "Last exit";

// "Show next pass" panel: kPass + the pass number.
inline constexpr const char* kPass = "Pass ";

// The preset button: kSave when the name field names a listed preset, which it replaces.
inline constexpr const char* kSave = "S&ave";
inline constexpr const char* kSaveAs = "S&ave As";
inline constexpr const char* kModifyPreset =
    "Are you sure you want to modify this existing Preset?";
// The hint of a suggested preset's entry in the preset list.
inline constexpr const char* kSuggestedPresetHint =
    "Suggested preset, built in: its widths follow the source's sample rate.\n"
    "Why and when to use it: Help > Contents > Choosing settings";

// The command line: tamrel [FILE].
inline constexpr const char* kProgramDescription =
    "Removes clicks and pops from mono and stereo WAV recordings of 16 or 24 bits.";
inline constexpr const char* kFileArgument = "file";
inline constexpr const char* kFileArgumentHelp = "The recording to clean, named as the source.";
inline constexpr const char* kFileArgumentSyntax = "[file]";
inline constexpr const char* kTooManyFiles = "tamrel: name at most one file, the source.";

// The hint of the one pop counter of a mono source, captioned kMono.
inline constexpr const char* kMonoPopsHint = "Pops found in the one channel";

// Asked when the window is closed while a job runs.
inline constexpr const char* kAbortAndExit = "A job is running. Abort it and exit?";

// The file dialogs.
inline constexpr const char* kOpenTitle = "Open";
inline constexpr const char* kSaveTitle = "Save As";
inline constexpr const char* kFileFilter = "Audio files (*.wav *.flac)";
inline constexpr const char* kAllFilesFilter = "All files (*)";
inline constexpr const char* kDefaultExtension = "wav";

// The format line under the source name.
inline constexpr const char* kNotValidWave = " Not a valid WAVE file ";
inline constexpr const char* kNotValidFlac = " Not a valid FLAC file ";
inline constexpr const char* kFlac = ", FLAC"; // after the channels of a FLAC source
inline constexpr const char* kMono = "Mono";
inline constexpr const char* kFloatBits = " bit float"; // after the bits of floating-point samples
inline constexpr const char* kStereo = "Stereo";
inline constexpr const char* kChannels = " Channels"; // after any other channel count

// The About dialog's licence line and the project's home, a link: %1 the licence, %2 the address.
inline constexpr const char* kAboutLicence =
    "Free software under the GNU GPL, version 3 or later (%1)<br>"
    "<a href=\"%2\">%2</a>";

// The Options dialog's warnings.
inline constexpr const char* kNoDirectory = "The Directory does not exist.";
inline const std::string kTempDirTooLong = "The directory name is too long: at most " +
                                           std::to_string(platform::kMaxTempDirectoryLength) +
                                           " characters.";

} // namespace ui::texts
