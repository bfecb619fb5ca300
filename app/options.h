// The command line. Without options the program runs as it always has; the options serve
// tests and measurements: a screenshot after a number of frames, or a timed flight that
// prints figures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nesoria {

// Where the hidden option --test-hold-land-tile holds a land tile (app/land_tile_hold.h).
enum class LandTileHoldPoint { StartUp, Flight };

struct Options {
  bool help = false;
  std::optional<std::string> screenshotFile;  // --screenshot FILE
  int frames = 1;                             // --frames N (with --screenshot)
  std::optional<double> autopilotSeconds;     // --autopilot SECONDS
  double turnDegrees = 0;                     // --turn DEGREES
  // The world and where it is entered.
  int32_t worldSeed = 0;                         // --seed N
  std::optional<std::pair<float, float>> start;  // --start X,Z (frame units)
  // --test-hold-land-tile start-up|flight: for the end-to-end tests; not in the help.
  std::optional<LandTileHoldPoint> holdLandTile;
};

struct ParsedOptions {
  Options options;
  std::string error;  // one line; non-empty when the command line is not understood
};

// Parses the arguments after the program name.
ParsedOptions ParseOptions(const std::vector<std::string>& args);
// The text --help prints.
std::string HelpText();

}  // namespace nesoria
