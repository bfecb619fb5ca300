// Names of the screenshots F12 takes: "nesoria-YYYYMMDD-HHMMSS-mmm" in local time, with the
// milliseconds so that two presses in one second do not meet (a counter is added when a name
// is taken all the same, see ClaimUniqueFile).
#pragma once

#include <chrono>
#include <string>

namespace nesoria {

// "nesoria-YYYYMMDD-HHMMSS-mmm" for `when` in local time, without an extension.
std::string ScreenshotStem(std::chrono::system_clock::time_point when);

}  // namespace nesoria
