// A progress display for long exports on the error output: tiles done out of the total,
// tiles per second and the time left. On a terminal it is one bar redrawn in place; otherwise
// (a log, a pipe) plain lines, at most one every few seconds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace nesoria {

// "[#######.............]  12/256 tiles  3.4 tiles/s  1m12s left" (`barWidth` 0: no bar);
// `unit` names what is counted.
std::string FormatProgress(int64_t done, int64_t total, double seconds, int barWidth,
                           const char* unit = "tiles");

class ProgressBar {
public:
  // `terminal`: redraw in place; otherwise print lines. `unit` names what is counted.
  ProgressBar(std::FILE* out, bool terminal, const char* unit = "tiles")
      : out_(out), terminal_(terminal), unit_(unit) {}
  // Shows the state now (a line only if due, or when everything is done).
  void Update(int64_t done, int64_t total, double seconds);
  // Ends the bar's line on a terminal.
  void Finish();

private:
  std::FILE* out_;
  bool terminal_;
  const char* unit_;
  bool drawn_ = false;
  double lastLine_ = -1e9;
  int64_t lastDone_ = -1;
};

}  // namespace nesoria
