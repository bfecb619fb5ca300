// The command line. Without options the program runs as it always has; the options choose
// the world and the window, and serve measurements: a screenshot after a number of frames,
// or a timed flight that prints figures. Parsed with the conventions of every program of ours
// (platform/command_line.h): `--opt value` or `--opt=value`, -h/--help, --version, and a bad
// command line refused in one line that names the option and the value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/timing/frame_governor.h"

namespace CLI {
class App;
}

namespace nesoria {

struct Options {
  std::optional<std::string> screenshotFile;  // --screenshot FILE
  int frames = 1;                             // --frames N (with --screenshot)
  std::optional<double> autopilotSeconds;     // --autopilot SECONDS
  double turnDegrees = 0;                     // --turn DEGREES
  // The world and where it is entered.
  int32_t worldSeed = 0;                           // --seed N
  std::optional<std::pair<double, double>> start;  // --start X,Z (frame units)
  std::optional<std::string> place;                // --place CODE: start there
  // Where F12 and E write (--output-dir DIR); the pictures folder when not given.
  std::optional<std::string> outputDir;
  // Where the seven images are read from (--images DIR); the working directory when not given.
  std::optional<std::string> imagesDir;

  // The terrain's detail: the frame governor's (auto, the default), or pinned (--detail full,
  // min or a share of the full-resolution radius).
  std::optional<Detail> pinnedDetail;
  // The 3D view's render scale: the governor's (auto, the default), or pinned (--render-scale
  // F). Screenshots and films are drawn at 1 unless it is pinned.
  std::optional<double> pinnedRenderScale;
  // --frame-times FILE: one line a frame, written when the run ends.
  std::optional<std::string> frameTimesFile;
  // Flights and films.
  std::optional<std::string> recordFile;  // --record FILE
  std::optional<std::string> replayFile;  // --replay FILE
  std::optional<double> atSeconds;        // --at SECONDS (with --replay and --screenshot)
  std::optional<std::string> videoFile;   // --video FILE
  int fps = 30;                           // --fps N (with --video)
  int crf = 20;                           // --crf N (with --video)

  // The window and its frames.
  bool keepHorizonLevel = false;  // --level: "Keep the horizon level" on
  bool horizon = false;           // --horizon: the far field on
  bool noVsync = false;           // --no-vsync: frames neither synced nor paced
  bool fullScreen = false;        // --fullscreen: start in full screen
  // --synchronous: land tiles made on the main thread, one at a time, flight pausing meanwhile
  bool synchronous = false;
  std::optional<int> workers;  // --workers N: land tile worker threads (measurements)
  // --size WxH: the window's starting client size, or the video's and --at's picture size
  std::optional<int> width, height;
};

// Declares every option on `app`, storing into `options`, which must outlive the parse.
void AddOptions(CLI::App& app, Options& options);

struct ParsedOptions {
  Options options;
  // Set when the program should end at once: 0 after --help or --version, 2 after an error.
  std::optional<int> exitStatus;
  std::string printed;  // what --help or --version print
  std::string error;    // one line, without its end: what was wrong with the command line
};

// Parses the arguments after the program name.
ParsedOptions ParseOptions(const std::vector<std::string>& args);
// The text --help prints: the options and their ranges, then every key and mouse action.
std::string HelpText();
// The line --version prints: "nesoria" and the version.
std::string VersionText();

}  // namespace nesoria
