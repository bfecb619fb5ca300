// Tests of the random landscapes' base: defaults, names, sea and light settings, the painter.
#include "random_landscape/base_random_hds.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "random_landscape/random_generator.h"

namespace nesoria {
namespace {

// The smallest concrete landscape: records what the abstract setters receive.
class TestLandscape : public BaseRandomHDS {
public:
  using BaseRandomHDS::BaseRandomHDS;
  void SetTerrainRenderer(nesoria::TerrainRenderer* r) override { terrainRenderer_ = r; }
  void SetCyclic(bool v) override { cyclic_ = v; }
};

TEST(BaseRandomHDS, DefaultsAfterConstruction) {
  SetRandomState(4242);
  TestLandscape l;
  EXPECT_EQ(l.Seed(), 4242);  // the generator state at construction
  EXPECT_FLOAT_EQ(l.AmbientLight(), 0.5f);
  EXPECT_TRUE(l.Cyclic());
  EXPECT_FALSE(l.LandCover());
  EXPECT_TRUE(l.Lighting());
  EXPECT_TRUE(l.LightSmoothing());
  EXPECT_EQ(l.MaterialName(), "");
  EXPECT_FALSE(l.Sea());
  EXPECT_EQ(l.SeaLevel(), 0);
  EXPECT_EQ(l.SeaTransparency(), 0);
  EXPECT_FALSE(l.Shadows());
  EXPECT_EQ(l.TextureScale(), 1);
  EXPECT_EQ(l.TerrainRenderer(), nullptr);
  const Vector4f c = l.LightColor(), d = l.LightDirection();
  // Copying the components into vectors lets one check compare and print all four.
  EXPECT_EQ((std::vector<float>{c.x, c.y, c.z, c.w}), (std::vector<float>{1, 1, 1, 0}));
  // The default has length sqrt(2): it is stored as it stands, while SetLightDirection normalises
  // what it is given.
  EXPECT_EQ((std::vector<float>{d.x, d.y, d.z, d.w}), (std::vector<float>{-1, 0, -1, 0}));
  EXPECT_FALSE(l.ErosionBySea().Enabled);
  EXPECT_FLOAT_EQ(l.ErosionBySea().BeachHeight, 0.01f);
  EXPECT_TRUE(l.ErosionByRain().Enabled);
  EXPECT_FLOAT_EQ(l.ErosionByRain().ErosionRate, 0.5f);
  EXPECT_FLOAT_EQ(l.ErosionByRain().DepositRate, 0.5f);
  EXPECT_TRUE(l.ErosionByLife().Enabled);
  EXPECT_FLOAT_EQ(l.ErosionByLife().Robustness, 1.0f);
  EXPECT_FALSE(l.ErosionByFraction().Enabled);
  EXPECT_FALSE(l.Steps().Enabled);
  EXPECT_EQ(l.LandTileInfo().State, hdsNone);
  EXPECT_FALSE(l.OnDrawTexture());  // unassigned until set
}

TEST(BaseRandomHDS, LandscapesAreNamedByACounter) {
  TestLandscape a, b;
  // The prefix is 15 characters long, and what follows must be a number or stoi throws. Only the
  // difference is checked, because the count depends on the landscapes built earlier in the
  // process.
  ASSERT_EQ(a.Name().rfind("RandomLandscape", 0), 0u);
  const int na = std::stoi(a.Name().substr(15)), nb = std::stoi(b.Name().substr(15));
  EXPECT_EQ(nb, na + 1);
}

TEST(BaseRandomHDS, SeaSettingsAreHeldInInternalUnits) {
  TestLandscape l;
  l.SetSeaLevel(0.25f);
  // One public unit is 128 internal ones: 0.25 * 128 = 32, and 10 * 128 = 1280 below.
  EXPECT_EQ(l.InternalSeaLevel(), 32);
  EXPECT_EQ(l.SeaLevel(), 0.25f);
  l.SetSeaTransparency(10);
  EXPECT_EQ(l.InternalSeaTransparency(), 1280);
  EXPECT_EQ(l.SeaTransparency(), 10);
}

TEST(BaseRandomHDS, LightDirectionIsNormalisedAndZeroIsRefused) {
  TestLandscape l;
  // Only x, y and z count towards the length, here 2, and w is stored as 0. That is why {0, 0, 0,
  // 1} is still a zero direction.
  l.SetLightDirection({0, -2, 0, 5});
  const Vector4f d = l.LightDirection();
  EXPECT_EQ((std::vector<float>{d.x, d.y, d.z, d.w}), (std::vector<float>{0, -1, 0, 0}));
  try {
    l.SetLightDirection({0, 0, 0, 1});
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("LightDirection"), std::string::npos);
  }
  EXPECT_EQ(l.LightDirection().y, -1);  // unchanged by the refused value
}

TEST(BaseRandomHDS, EmptyPainterInstallsTheDefaultWhichPaintsBlueUpToTheSeaLevel) {
  TestLandscape l;
  l.SetOnDrawTexture({});
  ASSERT_TRUE(l.OnDrawTexture());
  // Set after the painter is installed, so the painter has to read the level at each call. Level 1
  // is 128 internal units, and a height of exactly 128 still counts as sea.
  l.SetSeaLevel(1);
  SetRandomState(0);  // next draw: 1 / 2^32, a negligible brightening
  const Vector4f atSea = l.OnDrawTexture()(l, 0, 0, 128.0, {0, 1, 0, 0});
  EXPECT_NEAR(atSea.z, 1, 1e-6);  // blue
  EXPECT_NEAR(atSea.x, 0, 1e-6);
  const uint32_t before = RandomState();
  const Vector4f above = l.OnDrawTexture()(l, 0, 0, 128.01, {0, 1, 0, 0});
  EXPECT_NEAR(above.y, 128 / 255.0f, 0.05f + 1e-6);  // green
  EXPECT_NE(RandomState(), before);                  // exactly one draw per texel
  // Replays the state: one Random() from the saved state gives the state that a single paint call
  // must leave behind.
  SetRandomState(before);
  Random();
  const uint32_t afterOne = RandomState();
  SetRandomState(before);
  l.OnDrawTexture()(l, 0, 0, 500, {});
  EXPECT_EQ(RandomState(), afterOne);
}

// A group setter does what the group's property setters do one by one.
TEST(BaseRandomHDS, GroupSettersKeepThePropertySettersPromises) {
  TestLandscape l;
  LightingSettings light;
  light.enabled = false;
  light.direction = {0, -2, 0, 5};
  light.color = {1, 0.5f, 0.25f, 0};
  light.shadows = true;
  light.smoothing = false;
  l.SetLightingGroup(light);
  LightingSettings stored = light;
  stored.direction = {0, -1, 0, 0};  // at unit length, as SetLightDirection keeps it
  EXPECT_EQ(l.LightingGroup(), stored);
  EXPECT_FALSE(l.Lighting());
  EXPECT_TRUE(l.Shadows());

  // A zero-length direction is refused, and nothing of the group is taken.
  LightingSettings dark = LightingSettings{};
  dark.direction = {0, 0, 0, 1};
  EXPECT_THROW(l.SetLightingGroup(dark), std::invalid_argument);
  EXPECT_EQ(l.LightingGroup(), stored);

  // An empty painter installs the built-in one; the rest of the group is taken as it is.
  TextureSettings texture;
  texture.landCover = true;
  texture.materialName = "Grass";
  texture.scale = 3;
  l.SetTextureGroup(texture);
  EXPECT_TRUE(l.LandCover());
  EXPECT_EQ(l.MaterialName(), "Grass");
  EXPECT_EQ(l.TextureScale(), 3);
  ASSERT_TRUE(l.OnDrawTexture());
  l.SetSeaLevel(1);
  SetRandomState(0);  // next draw: a negligible brightening
  EXPECT_NEAR(l.OnDrawTexture()(l, 0, 0, 0, {0, 1, 0, 0}).z, 1, 1e-6);  // blue at sea

  SeaLevelSettings sea{true, 256, 1280};
  l.SetSeaGroup(sea);
  EXPECT_EQ(l.SeaLevel(), 2);
  EXPECT_EQ(l.SeaTransparency(), 10);
}

}  // namespace
}  // namespace nesoria
