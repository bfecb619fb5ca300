// Tests of place codes: places given back exactly, bad codes refused, the README's codes.
#include "archipelago/place_code.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "archipelago/archipelago_configuration.h"
#include "archipelago/settings_model.h"
#include "platform/scene/camera.h"
#include "random_landscape/nesoria_landscape.h"
#include "tests/support/file_text.h"

namespace nesoria {
namespace {

// The program's defaults: the configured archipelago's settings.
WorldSettings Defaults() {
  NesoriaLandscape n;
  ConfigureArchipelago(n);
  return SettingsOf(n, 1344, 50);
}

Place At(double x, double z) {
  Place p;
  p.settings = Defaults();
  p.x = x;
  p.z = z;
  p.height = 6;
  p.heading = 37.5f;
  p.pitch = -12.25f;
  return p;
}

TEST(PlaceCode, GivesBackThePlaceExactly) {
  struct Case {
    const char* label;
    void (*edit)(Place&);
  };
  const Case cases[] = {
      {"defaults", [](Place&) {}},
      {"world 7", [](Place& p) { p.settings.worldSeed = 7; }},
      {"lowest seed", [](Place& p) { p.settings.worldSeed = std::numeric_limits<int32_t>::min(); }},
      {"highest seed",
       [](Place& p) { p.settings.worldSeed = std::numeric_limits<int32_t>::max(); }},
      {"far corner",
       [](Place& p) {
         p.x = -4096;
         p.z = 4096;
         p.height = 99999;
         p.heading = 359.99f;
         p.pitch = -90;
       }},
      {"every kind of setting",
       [](Place& p) {
         WorldSettings& s = p.settings;
         s.worldSeed = -123456;
         s.islandDensity = 0.75f;
         s.amplitudeMin = 3;
         s.amplitudeMax = 77;
         s.roughnessMin = 0.1f;
         s.roughnessMax = 0.9f;
         s.rain = false;
         s.erosionRate = 0.3f;
         s.depositRate = 0.6f;
         s.life = false;
         s.robustness = 7.5f;
         s.beaches = false;
         SetSun(s, 200, 35);
         s.ambient = 0.2f;
         s.shadows = true;
         s.seaDynamic = false;
         s.waveAmplitude = 1.5f;
         s.seaTransparency = 12;
         s.viewDistance = 3000;
         SetFieldOfView(s, 95);
       }},
  };
  const WorldSettings defaults = Defaults();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Place place = At(1234.5678f, -98.765f);
    c.edit(place);
    const std::string code = EncodePlace(place, defaults);
    EXPECT_EQ(code.rfind("N1-", 0), 0u) << code;
    EXPECT_EQ(DecodePlace(code, defaults), place) << code;
    // The tools read a code's world alone, through its outer form.
    EXPECT_EQ(PlaceCodeWorld(code), place.settings.worldSeed) << code;
  }
}

// Anywhere in the world, exactly: float32 where it carries the position (the codes near the
// start are what they always were), double beyond.
TEST(PlaceCode, CarriesAnyPlaceInTheWorldExactly) {
  const WorldSettings defaults = Defaults();
  struct Case {
    double x, z;
    const char* prefix;
  };
  for (const Case& c :
       {Case{16, 16, "N1-"}, Case{15017.25, -5641.875, "N1-"}, Case{1e7, -1e7, "N1-"},
        Case{1e7 + 1, 0, "N1.2-"}, Case{1e9, -1e9, "N1.2-"},
        Case{1000000000.000244140625, 3.1, "N1.2-"}, Case{-cWorldEdge, cWorldEdge, "N1.2-"}}) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
    const Place place = At(c.x, c.z);
    const std::string code = EncodePlace(place, defaults);
    EXPECT_EQ(code.rfind(c.prefix, 0), 0u) << code;
    EXPECT_EQ(DecodePlace(code, defaults), place) << code;
  }
  // A code as the program wrote it before the second layout (`--start 3000,-2000
  // --screenshot`) opens where it was copied.
  const Place old = DecodePlace("N1-00080ET5000FNH00030400000200000000T5XTE9", defaults);
  EXPECT_EQ(old.x, 3000);
  EXPECT_EQ(old.z, -2000);
  EXPECT_EQ(old.height, 6);
  // Beyond the edge, or not a number, there is no code: refused with the reason, not clamped.
  for (const double x : {cWorldEdge + 1, -3e9, std::nan("")}) {
    SCOPED_TRACE(x);
    try {
      EncodePlace(At(x, 0), defaults);
      ADD_FAILURE() << "encoded";
    } catch (const PlaceCodeError& e) {
      EXPECT_NE(std::string(e.what()).find("edge of the world"), std::string::npos) << e.what();
    }
  }
}

TEST(PlaceCode, CarriesOnlyTheSettingsThatDiffer) {
  const WorldSettings defaults = Defaults();
  Place place = At(10, 20);
  const std::string plain = EncodePlace(place, defaults);
  EXPECT_LE(plain.size(), 50u) << plain;
  place.settings.shadows = true;
  const std::string shadowed = EncodePlace(place, defaults);
  EXPECT_GT(shadowed.size(), plain.size());
  // What the code does not carry comes from the receiver's defaults.
  WorldSettings other = defaults;
  other.islandDensity = 0.9f;
  EXPECT_EQ(DecodePlace(shadowed, other).settings.islandDensity, 0.9f);
  EXPECT_TRUE(DecodePlace(shadowed, other).settings.shadows);
}

TEST(PlaceCode, LeavesTheWireframeAndTheSpeedToTheReceiver) {
  const WorldSettings defaults = Defaults();
  Place place = At(10, 20);
  place.settings.wireframe = true;
  place.settings.speedMultiplier = 4;
  const Place back = DecodePlace(EncodePlace(place, defaults), defaults);
  EXPECT_EQ(back.settings.wireframe, defaults.wireframe);
  EXPECT_EQ(back.settings.speedMultiplier, defaults.speedMultiplier);
  EXPECT_EQ(EncodePlace(place, defaults), EncodePlace(At(10, 20), defaults));
}

TEST(PlaceCode, ToleratesWhitespaceLineBreaksAndLowerCase) {
  const WorldSettings defaults = Defaults();
  Place place = At(-700.25f, 321);
  place.settings.worldSeed = 7;
  const std::string code = EncodePlace(place, defaults);
  std::string wrapped = "  \n";
  for (size_t i = 0; i < code.size(); ++i) {
    wrapped += code[i];
    if (i % 7 == 6) wrapped += (i % 2 ? "\r\n" : " \t");
  }
  wrapped += "\n\n";
  EXPECT_EQ(DecodePlace(wrapped, defaults), place);
  std::string lower = code;
  for (char& c : lower)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(DecodePlace(lower, defaults), place);
}

TEST(PlaceCode, RefusesEachKindOfBadCodeSayingWhich) {
  const WorldSettings defaults = Defaults();
  const std::string good = EncodePlace(At(100, 200), defaults);
  const std::string payload = good.substr(3);
  // A code longer than the shortest, so that one character less is not yet too short.
  Place shadowed = At(100, 200);
  shadowed.settings.shadows = true;
  const std::string longer = EncodePlace(shadowed, defaults);
  // A character changed to another of the alphabet, one dropped, one added.
  std::string changed = good;
  changed[10] = changed[10] == 'A' ? 'B' : 'A';
  std::string dropped = longer;
  dropped.erase(12, 1);
  std::string added = good;
  added.insert(12, "7");
  // Checksummed properly but holding what no panel could make.
  Place steep = At(100, 200);
  steep.pitch = 120;
  Place dense = At(100, 200);
  dense.settings.islandDensity = 3;
  const std::string farCode = EncodePlace(At(1e9, -1e9), defaults);

  struct Case {
    std::string code;
    PlaceCodeFault fault;
    std::string says;
  };
  const Case cases[] = {
      {"", PlaceCodeFault::Malformed, "malformed"},
      {"   \n ", PlaceCodeFault::Malformed, "empty"},
      {"hello world", PlaceCodeFault::Malformed, "begins with N1-"},
      {"N-" + payload, PlaceCodeFault::Malformed, "begins with N1-"},
      {"N1" + payload, PlaceCodeFault::Malformed, "begins with N1-"},
      {"N1-", PlaceCodeFault::Malformed, "too short"},
      {good.substr(0, 20), PlaceCodeFault::Malformed, "too short"},
      {good.substr(0, 12) + "U" + good.substr(13), PlaceCodeFault::Malformed, "'U'"},
      {good.substr(0, 12) + "!" + good.substr(13), PlaceCodeFault::Malformed, "'!'"},
      {"N2-" + payload, PlaceCodeFault::OtherVersion, "generator version 2"},
      {"N0-" + payload, PlaceCodeFault::OtherVersion, "generator version 0"},
      {"N999999999-" + payload, PlaceCodeFault::OtherVersion, "version 999999999"},
      {changed, PlaceCodeFault::BadChecksum, "checksum"},
      {dropped, PlaceCodeFault::BadChecksum, "checksum"},
      {added, PlaceCodeFault::BadChecksum, "checksum"},
      {EncodePlace(steep, defaults), PlaceCodeFault::Malformed, "pitch"},
      {EncodePlace(dense, defaults), PlaceCodeFault::Malformed, "setting is out of range"},
      // The second layout: one this program does not know, a broken mark, a code cut to
      // the first layout's length.
      {"N1.3-" + farCode.substr(5), PlaceCodeFault::Malformed, "layout 3"},
      {"N1.-" + farCode.substr(5), PlaceCodeFault::Malformed, "begins with N1-"},
      {farCode.substr(0, 5 + 40), PlaceCodeFault::Malformed, "too short"},
      {"N1-" + farCode.substr(5), PlaceCodeFault::BadChecksum, "checksum"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    try {
      DecodePlace(c.code, defaults);
      ADD_FAILURE() << "accepted";
    } catch (const PlaceCodeError& e) {
      EXPECT_EQ(e.Fault(), c.fault) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("Place code refused: ", 0), 0u) << e.what();
    }
  }
}

// The tools take the tile under a place from PlaceTile; the archipelago finds the tile under
// its camera itself. They must agree everywhere, on tile edges and far out too.
TEST(PlaceCode, PlaceTileIsTheTileTheArchipelagoFindsUnderItsCamera) {
  NesoriaLandscape land;
  land.SetDepth(7);
  ConfigureArchipelago(land);
  Camera camera;
  land.SetCamera(&camera);
  ASSERT_EQ(land.LandTileSize(), 128);
  const struct {
    float x, z;
    TilePosition tile;
  } cases[] = {
      {cStartFrameX, cStartFrameZ, {-1, 0}},  // start-up's: x runs west
      {-200, 16, {1, 0}},
      {0, 0, {0, 0}},
      {-0.0f, -0.0f, {0, 0}},
      {-128, 128, {1, 1}},  // on an edge: the tile east and north of it
      {128, -128, {-1, -1}},
      {-127.99f, -0.01f, {0, -1}},
      {4096, -4096, {-32, -32}},
      {-1e7f, 1e7f, {78125, 78125}},
      {1e7f + 1024, -1e7f - 1024, {-78133, -78133}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.z));
    Place place;
    place.x = c.x;
    place.z = c.z;
    camera.SetPosition({c.x, 6, c.z});
    TilePosition found;
    land.CameraPosition(found.x, found.z);
    EXPECT_EQ(found, c.tile);
    EXPECT_EQ(PlaceTile(place, land.LandTileSize()), found);
  }
}

// A reader tries the README's codes first: every one of them must open as the program opens
// it (V, --place), with the program's own defaults. "N1-..." placeholders are not codes.
TEST(PlaceCode, EveryCodeInTheReadmeOpens) {
  const std::string readme = ReadFile(README_PATH);
  ASSERT_FALSE(readme.empty()) << README_PATH;
  // "N", digits, "-" and at least eight letters and digits.
  const auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  std::vector<std::string> codes;
  for (size_t at = readme.find('N'); at != std::string::npos; at = readme.find('N', at + 1)) {
    size_t i = at + 1;
    while (i < readme.size() && std::isdigit(static_cast<unsigned char>(readme[i])))
      ++i;
    if (i == at + 1 || i >= readme.size() || readme[i] != '-') continue;
    const size_t rest = ++i;
    while (i < readme.size() && alnum(readme[i]))
      ++i;
    if (i - rest >= 8 && (at == 0 || !alnum(readme[at - 1])))
      codes.push_back(readme.substr(at, i - at));
  }
  ASSERT_FALSE(codes.empty()) << "the README shows no place code";
  for (const std::string& c : codes) {
    try {
      DecodePlace(c, ProgramDefaultSettings());
    } catch (const PlaceCodeError& e) {
      ADD_FAILURE() << c << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace nesoria
