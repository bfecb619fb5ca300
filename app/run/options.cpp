// The command line: parsing and checking the program's options, and their help text.
#include "app/run/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <sstream>

#include "app/flight/far_limit.h"
#include "app/keys/key_table.h"
#include "archipelago/settings_model.h"
#include "archipelago/version.h"
#include "platform/base/format.h"
#include "platform/cli/command_line.h"

namespace nesoria {

namespace {

// The longest --autopilot flight: a day, longer than any soak or film anyone waits for.
constexpr double cLongestAutopilotSeconds = 86400;
// The window's sides, pixels: it must hold at least the bar and a view.
constexpr int cMinSide = 32;
constexpr int cMaxSide = 16384;
// The lowest render scale --render-scale pins: below a quarter the view is a few blocks.
constexpr double cLowestRenderScale = 0.25;

// Throws the error that ends the parse. The value is put in quotes before why, so callers pass the
// rest of a sentence: "0" for --fps reads '0' is not a whole number from 1 to 240. Because it does
// not return, callers may use an optional's value right after the check that calls it.
[[noreturn]] void Refuse(const std::string& option, const std::string& value,
                         const std::string& why) {
  throw CLI::ValidationError(option, "'" + value + "' " + why);
}

// A whole decimal number, nothing before or after it; std::nullopt otherwise.
std::optional<long long> WholeNumber(const std::string& s) {
  // strtoll skips leading blanks, so they are turned away here. An empty string must go too:
  // strtoll would stop at its end at once and it would pass as 0. The cast is needed because
  // isspace is undefined for negative char values.
  if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return std::nullopt;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an older error would
  // otherwise refuse a good number.
  errno = 0;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  // Text left over refuses the value: "12x" stops at the x, and a lone "-" stops at its first
  // character. A number too large for long long is caught by errno.
  if (errno != 0 || *end != '\0') return std::nullopt;
  return v;
}

// A finite decimal number, nothing before or after it; std::nullopt otherwise.
std::optional<double> Number(const std::string& s) {
  // As in WholeNumber: strtod would skip leading blanks and read an empty string as 0.
  if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  // strtod reads "inf" and "nan" without an error, so isfinite turns them away. Every range check
  // on a result of this function can therefore rely on ordinary comparisons, which a NaN would
  // slip through.
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The edge of the world as a whole number for messages and help. The range check in ParseStart
// compares with cWorldEdge itself, not with this text.
std::string Limit() { return std::to_string(int64_t(cWorldEdge)); }

// Splits at the first comma, so "16,16" gives {16, 16}. A second comma stays in the Z part, where
// Number refuses it, as it does the blank in "16, 16".
std::pair<double, double> ParseStart(const std::string& text) {
  const size_t comma = text.find(',');
  const std::optional<double> x =
      comma == std::string::npos ? std::nullopt : Number(text.substr(0, comma));
  const std::optional<double> z =
      comma == std::string::npos ? std::nullopt : Number(text.substr(comma + 1));
  if (!x || !z)
    Refuse("--start", text,
           "is not X,Z: two numbers in the bar's units, each from -" + Limit() + " to " + Limit());
  // A position exactly on the edge is accepted. This is checked apart from the syntax so that the
  // message can say which of the two was wrong.
  if (std::abs(*x) > cWorldEdge || std::abs(*z) > cWorldEdge)
    Refuse("--start", text,
           "lies beyond the edge of the world, " + Limit() + " units out on either axis");
  return {*x, *z};
}

// "1280x720" splits into "1280" and "720". Without an x both parts stay empty, which the digits
// check refuses, so one message covers bad syntax and bad range.
std::pair<int, int> ParseSize(const std::string& text) {
  const size_t x = text.find('x');
  const std::string w = x == std::string::npos ? "" : text.substr(0, x);
  const std::string h = x == std::string::npos ? "" : text.substr(x + 1);
  // Digits only: no sign, no blanks.
  const auto digits = [](const std::string& s) {
    // WholeNumber alone would take "+800" or "-800". The limit of nine digits bounds the value
    // well before the range check below.
    return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string::npos;
  };
  const std::optional<long long> width = digits(w) ? WholeNumber(w) : std::nullopt;
  const std::optional<long long> height = digits(h) ? WholeNumber(h) : std::nullopt;
  // Both bounds are inclusive. They also keep the values within int for the casts in the return.
  if (!width || !height || *width < cMinSide || *height < cMinSide || *width > cMaxSide ||
      *height > cMaxSide)
    Refuse("--size", text,
           Format("is not WIDTHxHEIGHT in pixels, each %d to %d", cMinSide, cMaxSide));
  return {int(*width), int(*height)};
}

// --detail: auto, full, min or a share from 0 to 1.
std::optional<Detail> ParseDetail(const std::string& text) {
  // An empty result means auto, not failure: bad text leaves through Refuse. Giving --detail auto
  // thus has the same effect as leaving the option out.
  if (text == "auto") return std::nullopt;
  if (text == "full") return Detail{};
  // The last entry of each step table is taken as the lowest level, so the tables must stay
  // ordered from fine to coarse. The help text of --detail writes the resulting figures out by
  // hand and does not follow a change to the tables.
  if (text == "min")
    return Detail{.radius = cRadiusSteps[std::size(cRadiusSteps) - 1],
                  .precision = cPrecisionSteps[std::size(cPrecisionSteps) - 1]};
  const std::optional<double> share = Number(text);
  if (!share || *share < 0 || *share > 1)
    Refuse("--detail", text,
           "is not auto, full, min or a share of the full-resolution radius from 0 to 1");
  // A share sets the radius alone and the precision keeps its default. So 0.25 does not coarsen
  // the bintrees as min does, though the help gives min the same quarter radius.
  return Detail{.radius = *share};
}

// --render-scale: auto or a share of the window's resolution from 0.25 to 1.
std::optional<double> ParseRenderScale(const std::string& text) {
  // Empty stands for auto here too, and a pinned 1 is different from it: the optional then holds a
  // value.
  if (text == "auto") return std::nullopt;
  const std::optional<double> scale = Number(text);
  // Both ends are accepted: 0.25 and 1 pass, 0.2 is refused. The help text of --render-scale
  // repeats the 0.25 literally, so it must change along with the constant.
  if (!scale || *scale < cLowestRenderScale || *scale > 1)
    Refuse("--render-scale", text,
           Format("is not auto or a share of the window's resolution from %g to 1",
                  cLowestRenderScale));
  return *scale;
}

// The keys and mouse actions, as the table lists them for the help overlay, for the end of
// --help.
std::string KeysText() {
  std::ostringstream text;
  text << "Keys and mouse (H lists them in the window):\n";
  // Two passes over the table: the first finds the longest input text, the second pads each to
  // that width plus two blanks. With a longest input of 10 characters, "F1" gets 10 blanks after
  // it.
  size_t column = 0;
  for (const KeyEntry& e : KeyEntries())
    column = std::max(column, std::string(e.input).size());
  for (const KeyEntry& e : KeyEntries()) {
    const std::string input = e.input;
    // The unsigned subtraction cannot wrap, since column is at least the size of every input.
    text << "  " << input << std::string(column + 2 - input.size(), ' ') << e.action << "\n";
  }
  return text.str();
}

void SetUp(CLI::App& app, Options& o) {
  // VersionText ends in a newline, which is cut off here; the substr relies on that being exactly
  // one character.
  SetUpCommandLine(app, VersionText().substr(0, VersionText().size() - 1));
  AddOptions(app, o);
  app.footer(
      "Frames are synced to the display and paced to its refresh rate. --autopilot and\n"
      "--screenshot are measurements: like --no-vsync, they draw frames unpaced.\n"
      "The program reads its seven texture images from the working directory, or from the\n"
      "folder --images names (make run starts it where the build paints them).\n\n" +
      KeysText());
}

}  // namespace

// The callbacks keep a reference to o and write to it while the arguments are parsed; an option
// not given leaves its default. CLI11 looks up the names in needs and excludes at once and throws
// if they are not declared yet, so an option must come after those it names. An exclusion works
// both ways, so it is declared on one side.
void AddOptions(CLI::App& app, Options& o) {
  const std::string measurements = "Measurements";
  app.add_option_function<std::string>(
         "--screenshot",
         [&o](const std::string& v) {
           if (v.empty()) Refuse("--screenshot", v, "is not a file name");
           o.screenshotFile = v;
         },
         "save the window (view and bar) as a PNG image once the first land tiles are ready "
         "and --frames frames have been drawn, then exit")
      ->type_name("FILE")
      ->group(measurements);
  app.add_option_function<std::string>(
         "--frames",
         [&o](const std::string& v) {
           const std::optional<long long> n = WholeNumber(v);
           // The upper limit lies below the largest 32-bit int, 2147483647, so the cast below
           // keeps the value.
           if (!n || *n < 1 || *n > 1000000000)
             Refuse("--frames", v, "is not a whole number of frames from 1 to 1000000000");
           o.frames = int(*n);
         },
         "frames to draw before the screenshot (default 1)")
      ->type_name("N")
      ->group(measurements)
      ->needs("--screenshot");
  app.add_option_function<std::string>(
         "--autopilot",
         [&o](const std::string& v) {
           const std::optional<double> s = Number(v);
           // 0 is refused, a full day accepted. The message and the help text write out 86400, so
           // they must change with cLongestAutopilotSeconds.
           if (!s || *s <= 0 || *s > cLongestAutopilotSeconds)
             Refuse("--autopilot", v,
                    "is not a number of seconds above 0 and at most 86400 (a day)");
           o.autopilotSeconds = *s;
         },
         "fly forward with Shift held for SECONDS (above 0, at most 86400: a day), then exit "
         "and print frames, frame times, land tiles generated and peak memory")
      ->type_name("SECONDS")
      ->group(measurements)
      ->excludes("--screenshot");
  app.add_option_function<std::string>(
         "--frame-times",
         [&o](const std::string& v) {
           if (v.empty()) Refuse("--frame-times", v, "is not a file name");
           o.frameTimesFile = v;
         },
         "write one line a frame to FILE (CSV) when the program ends: the frame's number, its "
         "time in ms, the detail (share of the full-resolution radius), land tiles arrived, "
         "textures uploaded, the bintrees' precision factor and the view's render scale")
      ->type_name("FILE")
      ->group(measurements);
  app.add_option_function<std::string>(
         "--detail", [&o](const std::string& v) { o.pinnedDetail = ParseDetail(v); },
         "the terrain's detail: auto (default) lowers it while frames miss the display's "
         "refresh and raises it again when they have room; full keeps the specified detail; "
         "min the lowest auto goes to (a quarter of the full-resolution radius, bintrees 1.5 "
         "times coarser); a number from 0 to 1 keeps that share of the full-resolution radius")
      ->type_name("auto|full|min|F")
      ->group(measurements);
  app.add_option_function<std::string>(
         "--render-scale",
         [&o](const std::string& v) { o.pinnedRenderScale = ParseRenderScale(v); },
         "the resolution the 3D view is drawn at, scaled up to the window (the bar and panel "
         "stay sharp): auto (default) lowers it in eighths down to a half in each direction "
         "when the detail is at its floor and frames still miss, and draws screenshots and "
         "videos at full resolution; a number from 0.25 to 1 keeps that share, screenshots "
         "and videos too. With --detail pinned, auto keeps 1")
      ->type_name("auto|F")
      ->group(measurements);

  const std::string world = "The world";
  app.add_option_function<std::string>(
         "--seed",
         [&o](const std::string& v) {
           const std::optional<int32_t> seed = ParseWorldSeed(v);
           // The test is on the optional, not on the number, so the seed 0 is accepted.
           if (!seed) Refuse("--seed", v, "is not a whole number from -2147483648 to 2147483647");
           o.worldSeed = *seed;
         },
         "the world to fly over, from -2147483648 to 2147483647 (default 0, the archipelago "
         "as it always was); F1 shows it and changes it")
      ->type_name("N")
      ->group(world);
  app.add_option_function<std::string>(
         "--start", [&o](const std::string& v) { o.start = ParseStart(v); },
         "start above X,Z in the bar's units instead of 16,16; each from -" + Limit() + " to " +
             Limit() + ", the edge of the world")
      ->type_name("X,Z")
      ->group(world);
  app.add_option_function<std::string>(
         "--turn",
         [&o](const std::string& v) {
           const std::optional<double> d = Number(v);
           // Beyond the range of single precision the camera's turn would be infinite.
           if (!d || std::abs(*d) > double(FLT_MAX))
             Refuse("--turn", v, "is not a number of degrees within +-3.4e38");
           o.turnDegrees = *d;
         },
         "turn the camera right by DEGREES before the first frame (negative turns left)")
      ->type_name("DEGREES")
      ->group(world);
  app.add_option_function<std::string>(
         "--output-dir",
         [&o](const std::string& v) {
           if (v.empty()) Refuse("--output-dir", v, "is not a folder");
           o.outputDir = v;
         },
         "where F12 and E save their files (default: Nesoria in the pictures folder, "
         "xdg-user-dir PICTURES, or ~/Pictures/Nesoria); made when first needed")
      ->type_name("DIR")
      ->group(world);
  app.add_option_function<std::string>(
         "--images",
         [&o](const std::string& v) {
           if (v.empty()) Refuse("--images", v, "is not a folder");
           o.imagesDir = v;
         },
         "the folder the seven texture images are read from (default: the working directory)")
      ->type_name("DIR")
      ->group(world);
  app.add_option_function<std::string>(
         "--place",
         [&o](const std::string& v) {
           // Refuses an empty value as well as one made of blanks alone. Nothing else about the
           // code is checked at this point.
           if (v.find_first_not_of(" \t\r\n") == std::string::npos)
             Refuse("--place", v, "is not a place code");
           o.place = v;
         },
         "start at the place of CODE (C copies the code of the place on show; F1 shows it)")
      ->type_name("CODE")
      ->group(world)
      ->excludes("--seed")
      ->excludes("--start");

  const std::string film = "Flights and videos";
  // Makes the callback shared by the options that store a file name. It is called after this
  // lambda has returned, so `into` must refer to a field of the Options and `option` to a string
  // literal, which both outlive it.
  const auto file = [](const char* option, std::optional<std::string>& into) {
    return [option, &into](const std::string& v) {
      if (v.empty()) Refuse(option, v, "is not a file name");
      into = v;
    };
  };
  app.add_option_function<std::string>(
         "--record", file("--record", o.recordFile),
         "record the camera's flight from the first frame to the end of the run into FILE "
         "(R records in the window); a FILE that cannot be written is refused at the start")
      ->type_name("FILE")
      ->group(film);
  app.add_option_function<std::string>("--replay", file("--replay", o.replayFile),
                                       "fly the recorded flight in FILE, then go on by hand")
      ->type_name("FILE")
      ->group(film)
      ->excludes("--place")
      ->excludes("--autopilot");
  app.add_option_function<std::string>(
         "--at",
         [&o](const std::string& v) {
           const std::optional<double> s = Number(v);
           // 0 is allowed and means the start of the flight, unlike --autopilot, where a flight of
           // no length is refused.
           if (!s || *s < 0) Refuse("--at", v, "is not a number of seconds from 0");
           o.atSeconds = *s;
         },
         "with --replay and --screenshot: save the frame of the flight at SECONDS, as a video "
         "of it shows it (--size, default 1280x720)")
      ->type_name("SECONDS")
      ->group(film)
      ->needs("--replay")
      ->needs("--screenshot");
  // Since --at needs --screenshot, excluding --screenshot rules out --at with a video too.
  app.add_option_function<std::string>(
         "--video", file("--video", o.videoFile),
         "film the flight of --replay FILE, or the straight flight of --autopilot SECONDS, into "
         "an H.264 MP4 video, frame by frame at full detail (--size, default 1280x720), then "
         "exit; Ctrl-C, Escape, SIGTERM or SIGHUP stops it with the frames so far")
      ->type_name("FILE")
      ->group(film)
      ->excludes("--screenshot")
      ->excludes("--record");
  app.add_option_function<std::string>(
         "--fps",
         [&o](const std::string& v) {
           const std::optional<long long> n = WholeNumber(v);
           if (!n || *n < 1 || *n > 240) Refuse("--fps", v, "is not a whole number from 1 to 240");
           o.fps = int(*n);
         },
         "frames a second of the video (default 30)")
      ->type_name("N")
      ->group(film)
      ->needs("--video");
  app.add_option_function<std::string>(
         "--crf",
         [&o](const std::string& v) {
           const std::optional<long long> n = WholeNumber(v);
           // 0 is a valid quality, so the range starts one lower than that of --fps.
           if (!n || *n < 0 || *n > 51) Refuse("--crf", v, "is not a whole number from 0 to 51");
           o.crf = int(*n);
         },
         "the video's quality: 0 is lossless, 51 the worst; 20 by default, which looks like the "
         "window and takes a few MB a minute")
      ->type_name("N")
      ->group(film)
      ->needs("--video");
  // Chained needs would demand both flights, while a video wants one or the other, so the check is
  // made here. CLI11 runs this callback after those of the options, when o is filled. --replay
  // excludes --autopilot, so exactly one of them is set once this passes.
  app.callback([&o] {
    if (o.videoFile && !o.replayFile && !o.autopilotSeconds)
      throw CLI::ValidationError("--video", "needs --replay FILE or --autopilot SECONDS to film");
  });

  const std::string window = "The window";
  app.add_option_function<std::string>(
         "--size",
         [&o](const std::string& v) {
           // Width and height are set together, so either both hold a value or neither does.
           // ParseSize throws before anything is stored, so a refused size leaves both untouched.
           const auto [w, h] = ParseSize(v);
           o.width = w;
           o.height = h;
         },
         Format("start with a window of W x H pixels inside its frame, each %d to %d (default "
                "626x513)",
                cMinSide, cMaxSide))
      ->type_name("WxH")
      ->group(window);
  // The flags bind straight to their bool fields, which start false; naming a flag sets its field
  // to true.
  app.add_flag("--fullscreen", o.fullScreen, "start in full screen (F11 switches)")->group(window);
  app.add_flag("--level", o.keepHorizonLevel,
               "keep the horizon level: turns go about the world's up axis and the pitch stays "
               "within 89 degrees of the horizon")
      ->group(window);
  app.add_flag("--horizon", o.horizon,
               "islands out to the horizon: the far field beyond the view distance (the F1 "
               "panel's Horizon switch)")
      ->group(window);
  app.add_flag("--no-vsync", o.noVsync,
               "draw frames as fast as possible, neither synced to the display nor paced to its "
               "refresh rate (for measurements)")
      ->group(window);
  app.add_flag("--synchronous", o.synchronous,
               "make land tiles on the main thread, one at a time, the flight pausing while one "
               "is made, instead of on worker threads (for comparison)")
      ->group(window);
  app.add_option_function<std::string>(
         "--workers",
         [&o](const std::string& v) {
           const std::optional<long long> n = WholeNumber(v);
           // The number stays unset when the option is absent, so the default of 1 named in the
           // help is not stored here.
           if (!n || *n < 1 || *n > 16)
             Refuse("--workers", v, "is not a whole number from 1 to 16");
           o.workers = int(*n);
         },
         "make land tiles on N worker threads (default 1; for measurements)")
      ->type_name("N")
      ->group(window)
      ->excludes("--synchronous");
}

// Each call builds its own app, so no state is carried from one parse to the next. The app's
// callbacks refer to r.options, which is declared first and so outlives the app.
ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  ParsedOptions r;
  CLI::App app{"Fly over an endless, procedurally generated archipelago.", "nesoria"};
  SetUp(app, r.options);
  std::ostringstream out, err;
  r.exitStatus = ParseCommandLine(app, args, out, err);
  r.printed = out.str();
  r.error = err.str();
  // Drops one line end, as the error is kept without it; printed keeps its own.
  if (!r.error.empty() && r.error.back() == '\n') r.error.pop_back();
  return r;
}

// Runs a real parse with --help, so this text cannot drift from what the program prints.
std::string HelpText() { return ParseOptions({"--help"}).printed; }

// SetUp removes the last character for the parser, so the text must go on ending in a single
// newline.
std::string VersionText() { return std::string("nesoria ") + cNesoriaVersion + "\n"; }

}  // namespace nesoria
