// The program's run: reads the images, opens the window, creates and activates the world,
// installs the message pump that keeps the window alive during long generations, runs the
// frame loop (app/run/frame_loop.h) until Escape or the close button, and takes everything
// down in order. The options add a screenshot run and a timed flight.
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>

#include "app/run/options.h"
#include "platform/jobs/message_pump.h"

namespace nesoria {

class DesktopWindow;
class World;

// What a test build of the program may add to a run; the program itself adds nothing.
struct RunHooks {
  // Wraps the message pump that generation yields to, once the world and window exist.
  std::function<MessagePump(MessagePump pump, World& world, DesktopWindow& window)> wrapPump;
};

// Runs the program; returns the process's exit status (0, or 1 after an error, which has
// been reported on `err` in one line).
// `processStart` is when the program began, for the start-up figure of --autopilot.
int RunApplication(const Options& options, std::ostream& out, std::ostream& err,
                   std::chrono::steady_clock::time_point processStart, const RunHooks& hooks = {});

}  // namespace nesoria
