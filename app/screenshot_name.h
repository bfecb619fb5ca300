// Names of the screenshots F12 takes: "nesoria-YYYYMMDD-HHMMSS-mmm.png" in local time, with the
// milliseconds so that two presses in one second do not meet, and a counter ("-2", "-3", ...)
// before ".png" when a name is taken all the same. A name is taken by creating its file
// exclusively, so no existing file, not even one made a moment ago by another program, is
// ever overwritten.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace nesoria {

// "nesoria-YYYYMMDD-HHMMSS-mmm.png" for `when` in local time.
std::string ScreenshotFileName(std::chrono::system_clock::time_point when);

// Tries to claim a file name; true if the name was free and is now ours, false if it is taken.
using ClaimFileName = std::function<bool(const std::string& name)>;
// Creates the file exclusively (O_CREAT | O_EXCL), leaving it empty; false if it exists. Any
// other failure (no permission, no such directory) throws std::runtime_error naming the file
// and the cause.
bool ClaimFileExclusively(const std::string& name);

// The first name `claim` accepts: ScreenshotFileName(when), then the same with "-2", "-3", ...
// up to "-999" before ".png". Empty when none is free (the caller reports that).
std::string UniqueScreenshotName(std::chrono::system_clock::time_point when,
                                 const ClaimFileName& claim = ClaimFileExclusively);

}  // namespace nesoria
