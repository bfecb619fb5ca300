/*
 * Turns the command line into an Options value or a one-line error, and supplies the help text.
 * ParseOptions walks the arguments once from left to right, and the small parsers above it check
 * the values. The first bad argument ends the walk, and the error is returned with default
 * options, not with those read so far. Rules that join two options are checked after the walk, so
 * their order on the command line does not matter.
 */
#include "app/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "app/far_limit.h"
#include "app/settings_model.h"

namespace nesoria {

namespace {

// Accepts a whole number from 1 to 1000000000 and leaves out untouched on failure. The upper bound
// keeps the conversion from long to int exact.
bool ParsePositiveInt(const std::string& s, int& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  // strtol stops at the first character it cannot use, so "12x" leaves end at the x and is
  // refused; a number too big for long shows in errno.
  if (errno != 0 || *end != '\0' || v < 1 || v > 1000000000) return false;
  out = int(v);
  return true;
}

bool ParseNumber(const std::string& s, double& out) {
  // For an empty string strtod returns 0 with end at the terminator, which would otherwise pass as
  // a valid 0.
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  // strtod reads "inf" and "nan" without an error, hence the separate test for a finite value;
  // "1e400" is caught by errno.
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  out = v;
  return true;
}

std::string Limit() { return std::to_string(int(cFarthestPosition)); }

// --start X,Z: two numbers within the far limit. Empty on success, else the error line.
std::string ParseStart(const std::string& text, std::pair<float, float>& start) {
  const std::string limit = Limit();
  const std::string usage = std::string(
                                "option --start needs X,Z: two numbers in the bar's "
                                "units, each from -") +
                            limit + " to " + limit;
  // Splits at the first comma. In "1,2,3" the second part is "2,3", which ParseNumber refuses
  // because of the comma left over.
  const size_t comma = text.find(',');
  double x = 0, z = 0;
  if (comma == std::string::npos || !ParseNumber(text.substr(0, comma), x) ||
      !ParseNumber(text.substr(comma + 1), z))
    return usage + ", not '" + text + "'";
  // Compared as double, before the narrowing to float. The limit itself is still allowed, on
  // either side of zero.
  if (std::abs(x) > cFarthestPosition || std::abs(z) > cFarthestPosition)
    return std::string("option --start: '") + text + "' lies farther out than " + limit +
           ", where the view starts to jitter";
  start = {float(x), float(z)};
  return "";
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  ParsedOptions r;
  bool framesGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    // A repeated option overwrites its earlier value, so the last one wins.
    const std::string& a = args[i];
    // Tells only that another argument follows. A value may begin with a dash, so "--turn -90"
    // works, and the branch that uses a value must also step i past it, or it would be read as an
    // option next.
    const bool hasValue = i + 1 < args.size();
    if (a == "--help" || a == "-h") {
      // Parsing goes on after this, so a mistake later in the line is still reported as an error.
      r.options.help = true;
    } else if (a == "--screenshot") {
      if (!hasValue || args[i + 1].empty()) return {{}, "option --screenshot needs a file name"};
      r.options.screenshotFile = args[++i];
    } else if (a == "--frames") {
      if (!hasValue || !ParsePositiveInt(args[i + 1], r.options.frames))
        return {{}, "option --frames needs a whole number of frames, 1 or more"};
      ++i;
      // Noted separately because frames is 1 by default, so its value cannot show whether the
      // option was given.
      framesGiven = true;
    } else if (a == "--autopilot") {
      double seconds = 0;
      if (!hasValue || !ParseNumber(args[i + 1], seconds) || seconds <= 0)
        return {{}, "option --autopilot needs a number of seconds above 0"};
      r.options.autopilotSeconds = seconds;
      ++i;
    } else if (a == "--turn") {
      if (!hasValue || !ParseNumber(args[i + 1], r.options.turnDegrees))
        return {{}, "option --turn needs a number of degrees"};
      ++i;
    } else if (a == "--seed") {
      // A missing value and an unreadable one both end as nullopt and share one message.
      const std::optional<int32_t> seed = hasValue ? ParseWorldSeed(args[i + 1]) : std::nullopt;
      if (!seed) return {{}, "option --seed needs a whole number from -2147483648 to 2147483647"};
      r.options.worldSeed = *seed;
      ++i;
    } else if (a == "--start") {
      std::pair<float, float> start;
      // A missing value is passed as an empty string, which has no comma and so yields the usage
      // message.
      const std::string error = ParseStart(hasValue ? args[i + 1] : "", start);
      if (!error.empty()) return {{}, error};
      r.options.start = start;
      ++i;
    } else if (a == "--test-hold-land-tile") {
      // The end-to-end tests' way to close the window during a land tile, not for users.
      const std::string where = hasValue ? args[++i] : "";
      if (where == "start-up")
        r.options.holdLandTile = LandTileHoldPoint::StartUp;
      else if (where == "flight")
        r.options.holdLandTile = LandTileHoldPoint::Flight;
      else
        return {{}, "option --test-hold-land-tile needs start-up or flight"};
    } else {
      return {{}, "unknown option '" + a + "' (try --help)"};
    }
  }
  // Also refuses "--frames 1" on its own, although that equals the default.
  if (framesGiven && !r.options.screenshotFile)
    return {{}, "option --frames goes with --screenshot"};
  if (r.options.screenshotFile && r.options.autopilotSeconds)
    return {{}, "options --screenshot and --autopilot cannot be combined"};
  return r;
}

// The limits for --start come from Limit(), as in the error messages, so the help follows a change
// of the constant.
std::string HelpText() {
  return "Usage: nesoria [OPTION]...\n"
         "Fly over an endless, procedurally generated archipelago.\n"
         "Reads its seven texture images from the working directory.\n"
         "\n"
         "  --screenshot FILE   save the window as a PNG image after the first land tiles\n"
         "                      are ready and --frames frames have been drawn, then exit\n"
         "  --frames N          frames to draw before the screenshot (default 1)\n"
         "  --autopilot SECONDS fly forward at full speed for SECONDS, then exit and print\n"
         "                      frames, frame times, land tiles generated and peak memory\n"
         "  --turn DEGREES      turn the camera right by DEGREES before the first frame\n"
         "  --seed N            the world to fly over: a whole number (default 0, the\n"
         "                      archipelago as it always was); F1 shows it and changes it\n"
         "  --start X,Z         start above X,Z in the bar's units instead of 16,16; each\n"
         "                      from -" +
         Limit() + " to " + Limit() +
         ": farther out, single precision\n"
         "                      makes the view jitter\n"
         "  --help              show this help and exit\n"
         "\n"
         "Keys: arrows turn and fly, Page Up/Down change the height, Shift is five times\n"
         "faster, F12 saves a screenshot, F1 opens the settings, Escape quits. Drag with the\n"
         "left mouse button to turn and pitch the camera.\n";
}

}  // namespace nesoria
