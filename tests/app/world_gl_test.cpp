// New settings on a real context: the land tiles are discarded with their materials and
// textures and the ring is made again, so that after any number of changes the material
// library holds exactly the live tiles' materials and the program's own, every OpenGL
// texture alive belongs to one of them, and world 0 made again is bit for bit the same.
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/world/world.h"
#include "platform/gl/material_library.h"
#include "platform/gl/render_target.h"
#include "random_landscape/nesoria_landscape.h"
#include "tests/gl/gl_fixture.h"

namespace nesoria {
namespace {

struct QuietHost : WindowHost {
  void SetCaption(const std::string&) override {}
  void Terminate() override {}
  bool CloseRequested() const override { return false; }
};

class WorldGLTest : public GLFixture {
protected:
  WorldGLTest() : oldDirectory_(std::filesystem::current_path()) {
    std::filesystem::current_path(DATA_DIR);  // the program's images
  }
  ~WorldGLTest() override { std::filesystem::current_path(oldDirectory_); }
  std::filesystem::path oldDirectory_;
};

using Heights = std::map<std::string, std::vector<float>>;

Heights HeightsOf(const NesoriaLandscape& land) {
  Heights h;
  for (const auto& tile : land.LandTiles()) {
    std::vector<float>& v = h[tile->Name()];
    for (int x = 0; x <= tile->Size(); ++x)
      for (int y = 0; y <= tile->Size(); ++y)
        v.push_back(tile->HeightMap()[x][y]);
  }
  return h;
}

TEST_F(WorldGLTest, NewSettingsLeaveExactlyTheLiveTilesMaterialsAndTextures) {
  QuietHost host;
  MainThreadQueue queue;
  WorldEnvironment env;
  env.makeLandscape = [] {
    auto land = std::make_unique<NesoriaLandscape>();
    land->SetGenerationRadius(1);  // a ring of nine positions keeps the test short
    return land;
  };
  World w(host, queue, env);
  w.Create();
  w.Activate();
  ASSERT_TRUE(w.Rendering());
  // Above the ring, looking down on it, so that tiles' textures are uploaded.
  w.Camera().SetPosition({16, 60, 16});
  w.Camera().Pitch(-35);

  RenderTarget target(200, 150);
  target.Bind();
  const NesoriaLandscape& land = *w.Landscape();
  const MaterialLibrary& library = w.Materials();
  const auto drawAndCheck = [&](int32_t world) {
    SCOPED_TRACE(world);
    // The first frame after new tiles asks again for the areas they marked; the second draws.
    for (int frame = 0; frame < 2; ++frame)
      w.Buffer().Render(w.Scene(), w.Camera(), 200, 150, 0, 0);
    EXPECT_EQ(land.WorldSeed(), world);
    std::set<std::string> expected = {"DefaultTexture", "Sea"};
    std::set<std::pair<int32_t, int32_t>> positions;
    for (const auto& tile : land.LandTiles()) {
      const int32_t x = tile->LandTileInfo().x, z = tile->LandTileInfo().z;
      EXPECT_TRUE(positions.insert({x, z}).second) << "two tiles at " << x << "," << z;
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
          expected.insert(tile->TileMaterialName(i, j));
    }
    EXPECT_EQ(library.Count(), int(expected.size()));
    for (const std::string& name : expected)
      EXPECT_NE(library.LibMaterialByName(name), nullptr) << name;
    EXPECT_GT(library.UploadedTextureCount(), 2);  // some tiles' textures are in use
    EXPECT_EQ(MaterialLibrary::LiveTextureCount(), library.UploadedTextureCount());
  };
  drawAndCheck(0);
  const Heights world0 = HeightsOf(land);

  WorldSettings s = w.CurrentSettings();
  s.worldSeed = 5;
  s.amplitudeMax = 70;
  w.ChangeSettings(s);
  w.OnFrameTick();  // the next frame makes the ring again
  drawAndCheck(5);
  for (const auto& [name, heights] : HeightsOf(land))
    EXPECT_FALSE(world0.count(name) && world0.at(name) == heights) << name;

  w.ResetSettings();
  w.OnFrameTick();
  drawAndCheck(0);
  const Heights again = HeightsOf(land);
  ASSERT_FALSE(again.empty());
  for (const auto& [name, heights] : again) {
    ASSERT_EQ(world0.count(name), 1u) << name;
    EXPECT_EQ(world0.at(name), heights) << name;
  }

  target.Unbind();
  w.Close();
  w.DestroyHandles();
  w.Destroy();
}

}  // namespace
}  // namespace nesoria
