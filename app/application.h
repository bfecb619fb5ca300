// The program's run: opens the window, creates and activates the main window, installs the
// message pump that keeps the window alive during long generations, runs the message loop
// until Escape or the close button, and takes everything down in order. The options add a
// screenshot run and a timed flight.
#pragma once

#include <chrono>

#include <iosfwd>

#include "app/options.h"

namespace nesoria {

// Runs the program; returns the process's exit status (0, or 1 after an error, which has
// been reported on `err` in one line).
// `processStart` is when the program began, for the start-up figure of --autopilot.
int RunApplication(const Options& options, std::ostream& out, std::ostream& err,
                   std::chrono::steady_clock::time_point processStart);

}  // namespace nesoria
