// Closing the program while land tiles are being made, end to end. The program's test build
// (nesoria_hold) runs under the test's X server; its option --test-hold-land-tile stops it
// inside a land tile of the first ring (start-up) or of the flight and says so, and this
// test's own X client then sends what a window manager or a keyboard would: a close request, or
// Escape. The program must end as usual: exit status 0, nothing on standard error (no sanitizer
// report, no hold left waiting), after finishing only the tile in hand.
//
// At start-up the first ring is made on the program's worker threads, the window held while
// it waits for them; the flight's hold is in a run with --synchronous, which makes its tiles
// on the main thread.
//
// The runs fly with --autopilot (long enough never to end by itself) for its closing figures:
// how many frames were shown and how many land tiles were made.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/program_runner.h"
#include "tests/app/running_program.h"
#include "tests/app/x_window_driver.h"

namespace nesoria {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A hang is a failure, not a slow run: these limits are far beyond any normal run.
constexpr auto cHoldTimeout = 120s;
constexpr auto cExitTimeout = 120s;

struct CloseCase {
  const char* name;
  const char* where;  // --test-hold-land-tile
  bool escape;        // else the close button
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class ClosingDuringGeneration : public ::testing::TestWithParam<CloseCase> {};

TEST_P(ClosingDuringGeneration, EndsCleanlyAfterTheTileInHand) {
  const CloseCase& c = GetParam();
  XWindowDriver x;
  ASSERT_TRUE(x.Connected()) << "no X display";
  std::vector<std::string> args = {"--autopilot", "1000", "--test-hold-land-tile", c.where};
  // Made on workers, the flight's tiles never hold the main thread: closing then is only a
  // matter of the frame loop. The tile in hand during a flight is the main thread's own.
  if (std::string(c.where) == "flight") args.push_back("--synchronous");
  RunningProgram program(DATA_DIR, args);
  ASSERT_GT(program.Pid(), 0);

  const std::string held = program.ReadLine(cHoldTimeout);
  int heldTile = 0;
  ASSERT_EQ(std::sscanf(held.c_str(), "holding land tile %d", &heldTile), 1)
      << "the program never held a tile: '" << held << "' " << program.Err();
  const uint64_t window = x.FindShownWindowOf(program.Pid(), 10s);
  ASSERT_NE(window, 0u) << "no window of the program";
  if (c.escape)
    x.PressEscape(window);
  else
    x.RequestClose(window);

  const int status = program.Wait(cExitTimeout);
  const std::string err = program.Err();
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(err, "");
  long frames = -1, tiles = -1;
  const std::string report = program.RestOfOut();
  const size_t at = report.find("land tiles generated ");
  ASSERT_NE(at, std::string::npos) << report;
  ASSERT_EQ(std::sscanf(report.c_str(), "frames %ld", &frames), 1) << report;
  ASSERT_EQ(std::sscanf(report.c_str() + at, "land tiles generated %ld", &tiles), 1) << report;
  EXPECT_EQ(tiles, heldTile) << "tiles were made after the one in hand";
  if (std::string(c.where) == "start-up")
    EXPECT_EQ(frames, 0) << "the view started although the user had asked to quit";
  else
    EXPECT_GT(frames, 0);
}

INSTANTIATE_TEST_SUITE_P(CloseButtonAndEscape, ClosingDuringGeneration,
                         ::testing::Values(CloseCase{"CloseButtonDuringStartUp", "start-up", false},
                                           CloseCase{"EscapeDuringStartUp", "start-up", true},
                                           CloseCase{"CloseButtonDuringFlight", "flight", false},
                                           CloseCase{"EscapeDuringFlight", "flight", true}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace nesoria
