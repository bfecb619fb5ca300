#include "app/run/options.h"

#include "app/overlays/help_overlay.h"

#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

namespace nesoria {
namespace {

TEST(Options, CommandLines) {
  const struct {
    std::vector<std::string> args;
    bool ok;
    std::string screenshot;
    int frames;
    double autopilot;  // 0: not given
    bool help;
  } cases[] = {
      {{}, true, "", 1, 0, false},
      {{"--help"}, true, "", 1, 0, true},
      {{"--screenshot", "a.png"}, true, "a.png", 1, 0, false},
      {{"--screenshot", "a.png", "--frames", "30"}, true, "a.png", 30, 0, false},
      {{"--screenshot=a.png", "--frames=30"}, true, "a.png", 30, 0, false},
      {{"-h"}, true, "", 1, 0, true},
      {{"--frames", "3", "--screenshot", "b.png"}, true, "b.png", 3, 0, false},
      {{"--autopilot", "2.5"}, true, "", 1, 2.5, false},
      {{"--turn", "-45", "--screenshot", "c.png"}, true, "c.png", 1, 0, false},
      {{"--turn", "left"}, false, "", 1, 0, false},
      {{"--turn", "1e39"}, false, "", 1, 0, false},
      {{"--turn", "-1e300"}, false, "", 1, 0, false},
      {{"--turn", "inf"}, false, "", 1, 0, false},
      {{"--frames", "3", "--frames", "4", "--screenshot", "a.png"}, false, "", 1, 0, false},
      {{"--bogus"}, false, "", 1, 0, false},
      {{"--screenshot"}, false, "", 1, 0, false},
      {{"--screenshot", "a.png", "--frames", "0"}, false, "", 1, 0, false},
      {{"--screenshot", "a.png", "--frames", "7x"}, false, "", 1, 0, false},
      {{"--frames", "3"}, false, "", 1, 0, false},
      {{"--autopilot", "-1"}, false, "", 1, 0, false},
      {{"--autopilot", "nan"}, false, "", 1, 0, false},
      {{"--autopilot", "1", "--screenshot", "a.png"}, false, "", 1, 0, false},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.args)
      line += a + " ";
    SCOPED_TRACE(line);
    const ParsedOptions p = ParseOptions(c.args);
    EXPECT_EQ(p.error.empty(), c.ok) << p.error;
    if (!c.ok) {
      EXPECT_EQ(p.exitStatus, 2);
      EXPECT_EQ(p.error.find('\n'), std::string::npos);  // one line
      continue;
    }
    EXPECT_EQ(p.exitStatus.has_value(), c.help);
    EXPECT_EQ(p.options.screenshotFile.value_or(""), c.screenshot);
    EXPECT_EQ(p.options.frames, c.frames);
    EXPECT_EQ(p.options.autopilotSeconds.value_or(0), c.autopilot);
  }
}

// The world and the start: good values, and bad ones refused in one line naming the option.
TEST(Options, WorldSeedAndStart) {
  EXPECT_EQ(ParseOptions({}).options.worldSeed, 0);
  EXPECT_FALSE(ParseOptions({}).options.start);
  const ParsedOptions p = ParseOptions({"--seed", "5", "--start", "2000,-3500"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.worldSeed, 5);
  EXPECT_EQ(p.options.start, (std::pair{2000.0, -3500.0}));
  EXPECT_EQ(ParseOptions({"--seed", "-2147483648"}).options.worldSeed, INT32_MIN);
  // The whole world, to its edge, exactly as written.
  EXPECT_EQ(ParseOptions({"--start", "-2113929216,2113929216"}).options.start,
            (std::pair{-2113929216.0, 2113929216.0}));
  EXPECT_EQ(ParseOptions({"--start", "0.5,1e3"}).options.start, (std::pair{0.5, 1000.0}));
  EXPECT_EQ(ParseOptions({"--start", "1000000000.25,-1e9"}).options.start,
            (std::pair{1000000000.25, -1e9}));

  const struct {
    std::vector<std::string> args;
    const char* option;
  } bad[] = {
      {{"--seed", "abc"}, "--seed"},
      {{"--seed"}, "--seed"},
      {{"--seed", "2147483648"}, "--seed"},
      {{"--seed", "5.5"}, "--seed"},
      {{"--start", "1"}, "--start"},
      {{"--start", "a,b"}, "--start"},
      {{"--start"}, "--start"},
      {{"--start", "1,"}, "--start"},
      {{"--start", "2113929217,0"}, "--start"},
      {{"--start", "0,-3e9"}, "--start"},
      {{"--start", "1e300,0"}, "--start"},
      {{"--start", "nan,0"}, "--start"},
      {{"--start", "1,2,3"}, "--start"},
  };
  for (const auto& c : bad) {
    const ParsedOptions r = ParseOptions(c.args);
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : c.args[0]);
    EXPECT_NE(r.error.find(c.option), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find('\n'), std::string::npos);
  }
  EXPECT_NE(ParseOptions({"--start", "2113929217,0"}).error.find("edge of the world"),
            std::string::npos);
  EXPECT_NE(HelpText().find("2113929216"), std::string::npos);  // the limit is in the help
  // A turn of many whole turns is taken as the number it is.
  EXPECT_EQ(ParseOptions({"--turn", "3e38"}).options.turnDegrees, 3e38);
}

// Every refusal names the option and the value it refused.
TEST(Options, ErrorsNameTheOptionAndTheValue) {
  const struct {
    std::vector<std::string> args;
    std::string value;
  } cases[] = {
      {{"--turn", "1e39"}, "'1e39'"},
      {{"--turn=1e39"}, "'1e39'"},
      {{"--seed", "abc"}, "'abc'"},
      {{"--size", "800x"}, "'800x'"},
      {{"--start", "3e9,0"}, "'3e9,0'"},
      {{"--autopilot", "-1"}, "'-1'"},
      {{"--frames=0", "--screenshot", "a"}, "'0'"},
  };
  for (const auto& c : cases) {
    const ParsedOptions p = ParseOptions(c.args);
    const std::string option = c.args[0].substr(0, c.args[0].find('='));
    EXPECT_EQ(p.exitStatus, 2);
    EXPECT_NE(p.error.find(option), std::string::npos) << p.error;
    EXPECT_NE(p.error.find(c.value), std::string::npos) << p.error;
    EXPECT_EQ(p.error.rfind("nesoria: ", 0), 0u) << p.error;
  }
}

TEST(Options, UnknownOptionsAreNamed) {
  EXPECT_NE(ParseOptions({"--fly"}).error.find("--fly"), std::string::npos);
}

TEST(Options, HelpListsEveryOptionAndKeyWithTheirRanges) {
  const std::string help = HelpText();
  for (const char* o : {"--screenshot", "--frames", "--autopilot", "--turn", "--seed", "--start",
                        "--output-dir", "--help", "--version"})
    EXPECT_NE(help.find(o), std::string::npos) << o;
  for (const HelpEntry& e : HelpEntries())  // every key, E among them
    EXPECT_NE(help.find(e.input), std::string::npos) << e.input;
  for (const char* range : {"-2147483648 to 2147483647", "32 to 16384"})
    EXPECT_NE(help.find(range), std::string::npos) << range;
  EXPECT_EQ(help.find("--test"), std::string::npos);  // the tests' hooks stay out of it
  const ParsedOptions p = ParseOptions({"--help"});
  EXPECT_EQ(p.exitStatus, 0);
  EXPECT_EQ(p.printed, help);
}

TEST(Options, TheWindowAndItsFrames) {
  const Options none = ParseOptions({}).options;
  EXPECT_FALSE(none.keepHorizonLevel || none.noVsync || none.fullScreen);
  EXPECT_FALSE(none.width || none.height || none.outputDir);
  const Options all = ParseOptions({"--level", "--no-vsync", "--fullscreen", "--size", "800x600",
                                    "--output-dir", "shots"})
                          .options;
  EXPECT_TRUE(all.keepHorizonLevel && all.noVsync && all.fullScreen);
  EXPECT_EQ(all.outputDir, "shots");
  EXPECT_EQ(all.width, 800);
  EXPECT_EQ(all.height, 600);
  EXPECT_EQ(ParseOptions({"--size", "32x16384"}).options.height, 16384);
  for (const char* bad : {"800", "800x", "x600", "800x600x2", "31x600", "800x16385", "-800x600",
                          "800 x 600", "800x+600", "axb", ""})
    EXPECT_NE(ParseOptions({"--size", bad}).error.find("--size"), std::string::npos) << bad;
  EXPECT_NE(ParseOptions({"--size"}).error.find("--size"), std::string::npos);
  EXPECT_EQ(VersionText().rfind("nesoria ", 0), 0u);
  EXPECT_EQ(VersionText().back(), '\n');
  const ParsedOptions version = ParseOptions({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.printed, VersionText());
  for (const char* o : {"--size", "--fullscreen", "--level", "--no-vsync", "--version", "unpaced"})
    EXPECT_NE(HelpText().find(o), std::string::npos) << o;
}

// --detail: the governor's by default, or pinned; --frame-times names its file.
TEST(Options, DetailAndFrameTimes) {
  const struct {
    const char* value;
    std::optional<Detail> pinned;
  } good[] = {
      {"auto", std::nullopt},
      {"full", Detail{}},
      {"min", FrameGovernor::cLadder.back()},
      {"0.25", Detail{.radius = 0.25}},
      {"0", Detail{.radius = 0}},
      {"1", Detail{}},
  };
  EXPECT_FALSE(ParseOptions({}).options.pinnedDetail);
  for (const auto& c : good) {
    const ParsedOptions p = ParseOptions({std::string("--detail=") + c.value});
    EXPECT_EQ(p.error, "") << c.value;
    EXPECT_EQ(p.options.pinnedDetail, c.pinned) << c.value;
  }
  for (const char* bad : {"-0.1", "1.5", "half", "", "nan", "0.5x"}) {
    const ParsedOptions p = ParseOptions({"--detail", bad});
    EXPECT_EQ(p.exitStatus, 2) << bad;
    EXPECT_NE(p.error.find("--detail"), std::string::npos) << p.error;
    EXPECT_NE(p.error.find(std::string("'") + bad + "'"), std::string::npos) << p.error;
  }
  EXPECT_FALSE(ParseOptions({}).options.frameTimesFile);
  EXPECT_EQ(ParseOptions({"--frame-times", "f.csv"}).options.frameTimesFile, "f.csv");
  EXPECT_NE(ParseOptions({"--frame-times", ""}).error.find("--frame-times"), std::string::npos);
  for (const char* o : {"--detail", "--frame-times", "auto|full|min|F"})
    EXPECT_NE(HelpText().find(o), std::string::npos) << o;
}

TEST(Options, WhereLandTilesAreMade) {
  const Options none = ParseOptions({}).options;
  EXPECT_FALSE(none.synchronous);
  EXPECT_FALSE(none.workers);
  EXPECT_TRUE(ParseOptions({"--synchronous"}).options.synchronous);
  EXPECT_EQ(ParseOptions({"--workers", "2"}).options.workers, 2);
  for (const char* bad : {"0", "17", "-1", "two", ""})
    EXPECT_NE(ParseOptions({"--workers", bad}).error.find("--workers"), std::string::npos) << bad;
  // Workers and the main thread's own schedule exclude each other.
  EXPECT_EQ(ParseOptions({"--workers", "2", "--synchronous"}).exitStatus, 2);
  for (const char* o : {"--synchronous", "--workers"})
    EXPECT_NE(HelpText().find(o), std::string::npos) << o;
}

}  // namespace
}  // namespace nesoria
