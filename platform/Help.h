// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace platform {

// The help file's own name; the program looks for it in the directory it was started in.
inline constexpr const char* kHelpFileName = "TAMREL.HLP";

// The help file name for a start directory: the directory, '/', kHelpFileName. A directory
// that already ends in '/' (the root) gets no second one. An empty directory gives the bare name.
std::string HelpFileName(const std::string& startDirectory);

// The help file name for the current directory. Called at start-up before the stored current
// directory is restored, that is the directory the program was started in. The bare name when
// the current directory cannot be read.
std::string HelpFileNameForCurrentDirectory();

// The four help commands of the program: the three of the Help menu, and Quit at the program's
// end. A viewer shows the help file when one stands under the help file name and its own built-in
// copy otherwise, so every command works from any start directory. Main thread only; none of
// the commands fails or reports anything.
class Help
{
public:
    virtual ~Help() = default;

    virtual void Contents() = 0;   // shows the contents page
    virtual void Finder() = 0;     // opens the topic finder: a search over titles and text
    virtual void HelpOnHelp() = 0; // shows how the help window itself is used
    virtual void Quit() = 0;       // closes the help window, if it is open
};

} // namespace platform
