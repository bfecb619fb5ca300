// Tests of the settings model: start, ranges, generation or view changes, Reset, seeds.
#include "archipelago/settings_model.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "archipelago/archipelago_configuration.h"
#include "random_landscape/nesoria_landscape.h"

namespace nesoria {
namespace {

// The settings of the configured archipelago, as the window builds them at start-up.
WorldSettings Specified() {
  NesoriaLandscape n;
  ConfigureArchipelago(n);
  // ResetAppliedIsTheSpecifiedConfiguration passes the same two arguments when it reads the
  // settings back. They must agree in both places, or the whole-struct comparison there fails.
  return SettingsOf(n, 1344, 50);
}

TEST(SettingsModel, ItStartsAtTheSpecifiedSettings) {
  const WorldSettings s = Specified();
  EXPECT_EQ(s.worldSeed, 0);
  EXPECT_FLOAT_EQ(s.islandDensity, 0.4f);
  EXPECT_EQ(s.amplitudeMin, 10);
  EXPECT_EQ(s.amplitudeMax, 50);
  EXPECT_TRUE(s.rain && s.life && s.beaches);
  EXPECT_FLOAT_EQ(s.ambient, 0.5f);  // what land tiles are painted with
  // The sun's angles and the field of view come from functions rather than plain fields, so they
  // are compared within a tolerance.
  EXPECT_NEAR(SunAzimuth(s), 45, 1e-4);
  EXPECT_NEAR(SunElevation(s), 22.2076, 1e-3);
  EXPECT_NEAR(FieldOfView(s), 60, 1e-4);
  EXPECT_EQ(s.speedMultiplier, 1);
  const SettingsModel model(s);
  EXPECT_EQ(model.Current(), s);  // nothing specified is out of range
}

TEST(SettingsModel, EachChangeIsGenerationOrViewOnly) {
  const WorldSettings base = Specified();
  // Captureless lambdas convert to the plain function pointer `edit`, so a case can change only
  // the settings it is handed.
  const struct {
    const char* label;
    void (*edit)(WorldSettings&);
    // The first flag stands for generation and the second for view: a new seed gives {true,
    // false}, a new view distance {false, true}.
    SettingsChange expected;
  } cases[] = {
      {"world seed", [](WorldSettings& s) { s.worldSeed = 5; }, {true, false}},
      {"density", [](WorldSettings& s) { s.islandDensity = 0.6f; }, {true, false}},
      {"amplitude", [](WorldSettings& s) { s.amplitudeMax = 60; }, {true, false}},
      {"roughness", [](WorldSettings& s) { s.roughnessMin = 0.5f; }, {true, false}},
      {"rain", [](WorldSettings& s) { s.rain = false; }, {true, false}},
      {"deposit", [](WorldSettings& s) { s.depositRate = 0.5f; }, {true, false}},
      {"life", [](WorldSettings& s) { s.robustness = 3; }, {true, false}},
      {"beaches", [](WorldSettings& s) { s.beaches = false; }, {true, false}},
      {"sun", [](WorldSettings& s) { SetSun(s, 90, 40); }, {true, false}},
      {"ambient", [](WorldSettings& s) { s.ambient = 0.7f; }, {true, false}},
      {"shadows", [](WorldSettings& s) { s.shadows = true; }, {true, false}},
      {"sea transparency", [](WorldSettings& s) { s.seaTransparency = 5; }, {true, false}},
      {"sea motion", [](WorldSettings& s) { s.seaDynamic = false; }, {false, true}},
      {"waves", [](WorldSettings& s) { s.waveAmplitude = 1; }, {false, true}},
      {"view distance", [](WorldSettings& s) { s.viewDistance = 2000; }, {false, true}},
      {"field of view", [](WorldSettings& s) { SetFieldOfView(s, 90); }, {false, true}},
      {"wireframe", [](WorldSettings& s) { s.wireframe = true; }, {false, true}},
      {"speed", [](WorldSettings& s) { s.speedMultiplier = 4; }, {false, true}},
      {"nothing", [](WorldSettings&) {}, {false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh model for each case keeps edits from adding up, so the result of Set, and later of
    // Reset, reflects this one edit.
    SettingsModel model(base);
    WorldSettings next = base;
    c.edit(next);
    EXPECT_EQ(model.Set(next), c.expected);
    // This compares with the unclamped `next`, so a new case needs a value that is in range and in
    // order. For example, amplitudeMax 60 stays above the minimum of 10.
    EXPECT_EQ(model.Current(), next);
    // Reset gives back the specified settings, and says what that changes.
    EXPECT_EQ(model.Reset(), c.expected);
    EXPECT_EQ(model.Current(), base);
  }
}

TEST(SettingsModel, ValuesAreKeptInRangeAndInOrder) {
  WorldSettings s = Specified();
  s.islandDensity = 3;
  s.amplitudeMin = 70;
  s.amplitudeMax = 20;  // below the minimum: follows it
  // NaN compares false with everything, so a range check made of plain comparisons can let it
  // through; the result expected below is 0.
  s.roughnessMin = std::numeric_limits<float>::quiet_NaN();
  s.robustness = 0;
  // A zero vector has no direction to take angles from; the clamped settings are expected to hold
  // the highest sun on offer.
  s.lightDirection = {0, 0, 0, 0};
  s.viewDistance = 1e9f;
  SetFieldOfView(s, 170);
  s.speedMultiplier = 1000;
  const WorldSettings c = Clamped(s);
  EXPECT_EQ(c.islandDensity, 1);
  EXPECT_EQ(c.amplitudeMin, 70);
  // The minimum wins: 20 is raised to 70, rather than 70 being lowered to 20.
  EXPECT_EQ(c.amplitudeMax, 70);
  EXPECT_EQ(c.roughnessMin, 0);
  EXPECT_FLOAT_EQ(c.robustness, cRobustnessRange.lo);
  EXPECT_NEAR(SunElevation(c), cSunElevationRange.hi, 1e-4);
  EXPECT_EQ(c.viewDistance, cViewDistanceRange.hi);
  EXPECT_NEAR(FieldOfView(c), cFieldOfViewRange.hi, 1e-3);
  EXPECT_EQ(c.speedMultiplier, 100);
  // A sun on the horizon rises to the lowest elevation offered, keeping its azimuth.
  SetSun(s, 200, -10);
  // The other out-of-range values are still in `s`; only the sun has been set anew since the first
  // clamp.
  EXPECT_NEAR(SunAzimuth(Clamped(s)), 200, 1e-3);
  EXPECT_NEAR(SunElevation(Clamped(s)), cSunElevationRange.lo, 1e-3);
}

// Reset, applied, gives the landscape exactly the configuration start-up gives it.
TEST(SettingsModel, ResetAppliedIsTheSpecifiedConfiguration) {
  // This landscape never has settings applied to it, so it serves as the reference for the checks
  // below.
  NesoriaLandscape configured;
  ConfigureArchipelago(configured);
  SettingsModel model(Specified());
  WorldSettings changed = model.Current();
  changed.worldSeed = -9;
  changed.islandDensity = 0.9f;
  changed.amplitudeMin = 3;
  changed.roughnessMax = 0.9f;
  changed.rain = false;
  changed.robustness = 5;
  changed.beaches = false;
  SetSun(changed, 10, 70);
  changed.shadows = true;
  changed.seaTransparency = 2;
  model.Set(changed);
  NesoriaLandscape n;
  ConfigureArchipelago(n);
  ApplyGenerationSettings(model.Current(), n);
  // These checks show that the changes reached the landscape; without them the checks after Reset
  // could pass even if nothing had ever been applied.
  EXPECT_EQ(n.WorldSeed(), -9);
  EXPECT_FALSE(n.ErosionByRain().Enabled);
  // Turning beaches off leaves the configured height in place, so it is still there when they are
  // turned on again.
  EXPECT_EQ(n.ErosionBySea().BeachHeight, configured.ErosionBySea().BeachHeight);
  model.Reset();
  ApplyGenerationSettings(model.Current(), n);
  EXPECT_EQ(SettingsOf(n, 1344, 50), model.Specified());
  EXPECT_EQ(n.WorldSeed(), 0);
  // Exact equality leaves no room for a round trip through azimuth and elevation, whose rounding
  // could alter the last bits.
  EXPECT_EQ(n.LightDirection(), configured.LightDirection());  // bit for bit
  EXPECT_EQ(n.SeaTransparency(), configured.SeaTransparency());
  EXPECT_EQ(n.ErosionBySea().Enabled, configured.ErosionBySea().Enabled);
}

TEST(SettingsModel, WorldSeedsAreThirtyTwoBitIntegers) {
  const struct {
    std::string text;
    // An empty optional means the text is refused, which keeps a refusal distinct from the valid
    // seed 0. The whole text has to be a decimal integer in range: 2147483648 is one past
    // INT32_MAX, "5 " and " 5" fail for their spaces, and "1e3" is not read as 1.
    std::optional<int32_t> seed;
  } cases[] = {{"0", 0},
               {"5", 5},
               {"-2147483648", INT32_MIN},
               {"2147483647", INT32_MAX},
               {"2147483648", {}},
               {"abc", {}},
               {"", {}},
               {"5 ", {}},
               {" 5", {}},
               {"1e3", {}},
               {"0x10", {}}};
  for (const auto& c : cases)
    EXPECT_EQ(ParseWorldSeed(c.text), c.seed) << "'" << c.text << "'";
}

}  // namespace
}  // namespace nesoria
