#include "app/options.h"

#include <cstdint>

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
      {{"--frames", "3", "--screenshot", "b.png"}, true, "b.png", 3, 0, false},
      {{"--autopilot", "2.5"}, true, "", 1, 2.5, false},
      {{"--turn", "-45", "--screenshot", "c.png"}, true, "c.png", 1, 0, false},
      {{"--turn", "left"}, false, "", 1, 0, false},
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
      EXPECT_EQ(p.error.find('\n'), std::string::npos);  // one line
      continue;
    }
    EXPECT_EQ(p.options.screenshotFile.value_or(""), c.screenshot);
    EXPECT_EQ(p.options.frames, c.frames);
    EXPECT_EQ(p.options.autopilotSeconds.value_or(0), c.autopilot);
    EXPECT_EQ(p.options.help, c.help);
  }
}

// The world and the start: good values, and bad ones refused in one line naming the option.
TEST(Options, WorldSeedAndStart) {
  EXPECT_EQ(ParseOptions({}).options.worldSeed, 0);
  EXPECT_FALSE(ParseOptions({}).options.start);
  const ParsedOptions p = ParseOptions({"--seed", "5", "--start", "2000,-3500"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.worldSeed, 5);
  EXPECT_EQ(p.options.start, (std::pair{2000.0f, -3500.0f}));
  EXPECT_EQ(ParseOptions({"--seed", "-2147483648"}).options.worldSeed, INT32_MIN);
  EXPECT_EQ(ParseOptions({"--start", "-4096,4096"}).options.start, (std::pair{-4096.0f, 4096.0f}));
  EXPECT_EQ(ParseOptions({"--start", "0.5,1e3"}).options.start, (std::pair{0.5f, 1000.0f}));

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
      {{"--start", "4097,0"}, "--start"},
      {{"--start", "0,-5000"}, "--start"},
      {{"--start", "nan,0"}, "--start"},
      {{"--start", "1,2,3"}, "--start"},
  };
  for (const auto& c : bad) {
    const ParsedOptions r = ParseOptions(c.args);
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : c.args[0]);
    EXPECT_NE(r.error.find(c.option), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find('\n'), std::string::npos);
  }
  EXPECT_NE(ParseOptions({"--start", "4097,0"}).error.find("4096"), std::string::npos);
  EXPECT_NE(HelpText().find("4096"), std::string::npos);  // the limit is in the help
}

TEST(Options, UnknownOptionsAreNamed) {
  EXPECT_NE(ParseOptions({"--fly"}).error.find("--fly"), std::string::npos);
}

TEST(Options, HelpListsEveryOptionForUsers) {
  for (const char* o :
       {"--screenshot", "--frames", "--autopilot", "--turn", "--seed", "--start", "--help"})
    EXPECT_NE(HelpText().find(o), std::string::npos) << o;
  EXPECT_EQ(HelpText().find("--test"), std::string::npos);  // the tests' hooks stay out of it
}

TEST(Options, TheTestsHoldOfALandTile) {
  EXPECT_FALSE(ParseOptions({}).options.holdLandTile);
  EXPECT_EQ(ParseOptions({"--test-hold-land-tile", "start-up"}).options.holdLandTile,
            LandTileHoldPoint::StartUp);
  EXPECT_EQ(
      ParseOptions({"--autopilot", "9", "--test-hold-land-tile", "flight"}).options.holdLandTile,
      LandTileHoldPoint::Flight);
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--test-hold-land-tile"}, {"--test-hold-land-tile", "later"}})
    EXPECT_NE(ParseOptions(bad).error.find("--test-hold-land-tile"), std::string::npos);
}

}  // namespace
}  // namespace nesoria
