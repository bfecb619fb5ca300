// The program's places, flights and films end to end: a place code printed and started from,
// a flight recorded, a flight filmed into an MP4 checked by FFmpeg's own tools, and the same
// film made twice with the same frames.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>

#include "app/world/world.h"
#include "archipelago/flight_path.h"
#include "archipelago/place_code.h"
#include "program_runner.h"

namespace nesoria {
namespace {

namespace fs = std::filesystem;

// Named for this process too: another run of the tests on the machine has folders of its own.
fs::path Scratch(const std::string& name) {
  const fs::path dir =
      fs::temp_directory_path() / ("nesoria-film-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// What a shell command prints on its standard output.
std::string Output(const std::string& command) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return text;
  std::array<char, 4096> buffer{};
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    text.append(buffer.data(), n);
  pclose(pipe);
  return text;
}

// The code in a run's "place: CODE" line, or empty.
std::string PrintedPlace(const std::string& out) {
  const std::string label = "place: ";
  const size_t at = out.rfind(label);
  if (at == std::string::npos || (at > 0 && out[at - 1] != '\n')) return {};
  const size_t end = out.find('\n', at);
  return end == std::string::npos ? std::string()
                                  : out.substr(at + label.size(), end - at - label.size());
}

// While it lives, the runs it starts get their heap memory filled with `byte` (glibc's
// MALLOC_PERTURB_; AddressSanitizer's fill, on every byte rather than the first 4 KB): two runs
// with different bytes differ wherever something, ours or a library's, reads memory before
// writing it. Left to chance the leftovers differ from run to run in a plain build, but
// AddressSanitizer fills them the same each time.
class HeapFill {
public:
  explicit HeapFill(int byte) {
    for (const char* name : {"MALLOC_PERTURB_", "ASAN_OPTIONS"})
      if (const char* value = std::getenv(name)) saved_[name] = value;
    setenv("MALLOC_PERTURB_", std::to_string(byte).c_str(), 1);
    const auto asan = saved_.find("ASAN_OPTIONS");
    const std::string fill =
        "malloc_fill_byte=" + std::to_string(byte) + ":max_malloc_fill_size=2147483647";
    setenv("ASAN_OPTIONS", (asan == saved_.end() ? fill : asan->second + ":" + fill).c_str(), 1);
  }
  ~HeapFill() {
    for (const char* name : {"MALLOC_PERTURB_", "ASAN_OPTIONS"}) {
      const auto old = saved_.find(name);
      if (old == saved_.end())
        unsetenv(name);
      else
        setenv(name, old->second.c_str(), 1);
    }
  }
  HeapFill(const HeapFill&) = delete;
  HeapFill& operator=(const HeapFill&) = delete;

private:
  std::map<std::string, std::string> saved_;
};

// The heap fills of a pair of runs that must agree.
constexpr int cHeapFills[2] = {0x55, 0xAA};

Quaternion Heading(double degrees) {
  // A camera looking along +Z (heading 0) is a glTF camera turned half a turn about Y;
  // positive headings turn right, towards -X.
  const double h = (180 - degrees) * std::numbers::pi / 360;
  return {0, std::sin(h), 0, std::cos(h)};
}

// A short flight low over the start, two seconds long: out to sea, turning.
FlightPath ShortFlight() {
  FlightPath path;
  path.horizontalFieldOfView = 60;
  path.aspectRatio = 1.5;
  path.keys = {{0, {112, 60, 112}, Heading(0)},
               {1, {112, 70, 250}, Heading(30)},
               {2, {40, 80, 330}, Heading(60)}};
  return path;
}

// The runs keep their bookmarks and other data in the build tree, not in the user's home: the
// test's second variable reaches it as well as its first.
TEST(Film, TheRunsDataFolderIsTheBuildTrees) {
  const char* data = std::getenv("XDG_DATA_HOME");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(fs::path(data).filename(), "xdg-data");
  EXPECT_NE(std::getenv("LSAN_OPTIONS"), nullptr);
}

TEST(Film, AFlightIsFilmedIntoAnH264Mp4WithEveryFrameTheSameEachTime) {
  const fs::path dir = Scratch("video");
  const fs::path flight = dir / "flight.json";
  WriteFlightPath(flight, ShortFlight());
  std::string hashes[2];
  for (int run = 0; run < 2; ++run) {
    const fs::path video = dir / ("flight-" + std::to_string(run) + ".mp4");
    const HeapFill fill(cHeapFills[run]);
    const RunResult r = RunNesoria(DATA_DIR, {"--replay", flight.string(), "--video",
                                              video.string(), "--fps", "10", "--size", "97x64"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The odd width is rounded down to an even one.
    EXPECT_NE(r.out.find("video: " + video.string() + " (20 frames, 96x64, 10 fps)"),
              std::string::npos)
        << r.out;
    // The progress ends at every frame done.
    EXPECT_NE(r.err.find("20/20 frames"), std::string::npos) << r.err;
    if (run == 0) {
      const std::string probe =
          Output(std::string(FFPROBE) +
                 " -v error -select_streams v:0 -count_frames -show_entries "
                 "stream=codec_name,pix_fmt,width,height,nb_read_frames -of compact=p=0:nk=0 " +
                 ShellQuote(video.string()));
      EXPECT_EQ(probe, "codec_name=h264|width=96|height=64|pix_fmt=yuv420p|nb_read_frames=20\n");
    }
    // Every decoded frame's hash, in order.
    hashes[run] = Output(std::string(FFMPEG) + " -v error -i " + ShellQuote(video.string()) +
                         " -f framemd5 - | grep -v '^#'");
    EXPECT_EQ(std::count(hashes[run].begin(), hashes[run].end(), '\n'), 20) << hashes[run];
  }
  EXPECT_EQ(hashes[0], hashes[1]) << "two films of one flight differ";
  // One frame on its own, as the video shows it: drawn twice, the same picture.
  std::string pictures[2];
  for (int run = 0; run < 2; ++run) {
    const fs::path shot = dir / ("at-" + std::to_string(run) + ".png");
    const HeapFill fill(cHeapFills[run]);
    const RunResult r = RunNesoria(DATA_DIR, {"--replay", flight.string(), "--at", "1.5",
                                              "--screenshot", shot.string(), "--size", "96x64"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(PrintedPlace(r.out).empty()) << r.out;
    pictures[run] = Slurp(shot);
  }
  EXPECT_FALSE(pictures[0].empty());
  EXPECT_EQ(pictures[0], pictures[1]);
  fs::remove_all(dir);
}

// Ctrl-C, the end of the session (SIGHUP) and a request to end (SIGTERM) stop a film alike.
class FilmStopped : public ::testing::TestWithParam<int> {};

TEST_P(FilmStopped, WithAPlayableFileOfTheFramesSoFarOrNone) {
  const int signal = GetParam();
  const fs::path dir = Scratch("interrupt-" + std::to_string(signal));
  const fs::path video = dir / "long.mp4";
  const fs::path err = dir / "err.txt";
  // A film far too long to finish here: a minute at 30 frames a second.
  const std::string command =
      "cd " + ShellQuote(DATA_DIR) +
      " && ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" exec " +
      ShellQuote(NESORIA_PATH) + " --autopilot 60 --video " + ShellQuote(video.string()) +
      " --size 64x48 >/dev/null 2>" + ShellQuote(err.string()) + " </dev/null";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Interrupted once the film has begun (its progress shows), however long that takes.
  for (int i = 0; i < 1200 && Slurp(err).find(" frames") == std::string::npos; ++i)
    usleep(100 * 1000);
  ASSERT_NE(Slurp(err).find(" frames"), std::string::npos) << Slurp(err);
  kill(pid, signal);
  int raw = 0;
  ASSERT_EQ(waitpid(pid, &raw, 0), pid);
  ASSERT_TRUE(WIFEXITED(raw)) << "ended by a signal, not by itself";
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  const std::string said = Slurp(err);
  long done = -1, total = -1;
  const size_t at = said.find("nesoria: stopped after ");
  if (at != std::string::npos) {
    ASSERT_EQ(std::sscanf(said.c_str() + at, "nesoria: stopped after %ld of %ld", &done, &total), 2)
        << said;
    EXPECT_EQ(total, 1800);
    const std::string probe = Output(std::string(FFPROBE) +
                                     " -v error -select_streams v:0 -count_frames -show_entries "
                                     "stream=codec_name,nb_read_frames -of compact=p=0:nk=0 " +
                                     ShellQuote(video.string()));
    EXPECT_EQ(probe, "codec_name=h264|nb_read_frames=" + std::to_string(done) + "\n");
  } else {
    EXPECT_NE(said.find("stopped before the first frame: no video written"), std::string::npos)
        << said;
    EXPECT_FALSE(fs::exists(video));
  }
  // Nothing half made is left beside it.
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_TRUE(e.path() == video || e.path() == err) << e.path();
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(BySignal, FilmStopped, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

// Near the start and a billion units out (the code's second layout), exactly there.
TEST(Film, ACodeStartsThereAndTwoRunsShowTheSameFirstFrame) {
  const fs::path dir = Scratch("place");
  for (const auto& [x, z] : {std::pair{40.0, -25.0}, std::pair{1000000000.25, -1e9}}) {
    SCOPED_TRACE(x);
    Place place;
    place.settings = World::DefaultSettings();
    place.settings.worldSeed = 7;
    place.settings.islandDensity = 0.6f;
    place.x = x;
    place.z = z;
    place.height = 9;
    place.heading = 210;
    place.pitch = -15;
    const std::string code = EncodePlace(place, World::DefaultSettings());
    std::string pictures[2];
    for (int run = 0; run < 2; ++run) {
      const fs::path shot = dir / ("first-" + std::to_string(run) + ".png");
      // Wrapped over lines, as a code pasted from a mail may be.
      const std::string wrapped = code.substr(0, 20) + "\n " + code.substr(20);
      const HeapFill fill(cHeapFills[run]);
      const RunResult r = RunNesoria(
          DATA_DIR, {"--place", wrapped, "--screenshot", shot.string(), "--size", "160x120"});
      ASSERT_EQ(r.status, 0) << r.err;
      // Nothing moved in the one frame: the place printed is the place given.
      EXPECT_EQ(PrintedPlace(r.out), code) << r.out;
      pictures[run] = Slurp(shot);
    }
    EXPECT_FALSE(pictures[0].empty());
    EXPECT_EQ(pictures[0], pictures[1]) << "two runs from one code differ in their first frame";
  }
  fs::remove_all(dir);
}

TEST(Film, AnAutopilotFlightIsRecordedIntoAFlightFile) {
  const fs::path dir = Scratch("record");
  const fs::path flight = dir / "autopilot.json";
  const RunResult r = RunNesoria(DATA_DIR, {"--autopilot", "1", "--record", flight.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const FlightPath path = ReadFlightPath(flight);
  EXPECT_GE(path.keys.size(), 2u);
  EXPECT_EQ(path.keys.front().time, 0);
  EXPECT_EQ(path.place.rfind("N1-", 0), 0u) << path.place;
  // Flown forward from the start at (16, 16) frame units, looking north (+Z).
  EXPECT_NEAR(path.keys.front().position.x, 16 * 7, 1e-3);
  EXPECT_GT(path.keys.back().position.z, path.keys.front().position.z);
  fs::remove_all(dir);
}

TEST(Film, BadPlacesFlightsAndCombinationsAreRefusedSayingWhat) {
  const fs::path dir = Scratch("refusals");
  FlightPath one = ShortFlight();
  one.keys.resize(1);
  std::ofstream(dir / "one.json") << FlightPathJson(one);
  std::ofstream(dir / "junk.json") << "{not json";
  std::string otherVersion = EncodePlace(Place{World::DefaultSettings()}, World::DefaultSettings());
  otherVersion[1] = '9';
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {{"--place", "hello"}, 1, "Place code refused: it is malformed"},
      {{"--place", otherVersion}, 1, "generator version 9"},
      {{"--replay", (dir / "one.json").string()}, 1, "at least two keys; this one has 1"},
      {{"--replay", (dir / "junk.json").string()}, 1, "junk.json: not JSON"},
      {{"--replay", (dir / "none.json").string()}, 1, "none.json: cannot be read"},
      {{"--video", (dir / "v.mp4").string()}, 2, "--replay FILE or --autopilot SECONDS"},
      {{"--at", "1", "--screenshot", "x.png"}, 2, "--replay"},
      {{"--fps", "10"}, 2, "--video"},
      {{"--replay", (dir / "one.json").string(), "--video", (dir / "v.mp4").string(), "--crf",
        "60"},
       2,
       "--crf"},
      // A recording is written at the end of the run: a name it could never take is refused
      // before the flight (and before any window: these runs have no display).
      {{"--autopilot", "60", "--record", (dir / "none" / "f.json").string()},
       1,
       "cannot write " + (dir / "none" / "f.json").string() + ": No such file or directory"},
      {{"--autopilot", "60", "--record", dir.string()}, 1, dir.string() + ": it is a directory"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunNesoria(DATA_DIR, c.args, ProgramDisplay::Absent);
    EXPECT_EQ(r.status, c.status) << c.args[0] << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(dir / "v.mp4"));
  // Nothing was left behind by the checks: only the files the test wrote.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir))
    left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"junk.json", "one.json"}));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace nesoria
