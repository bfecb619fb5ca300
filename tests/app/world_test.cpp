// Tests of the world: its scene, images, rings, detail, caption, painter and E's export.
#include "app/world/world.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/flight/level_view.h"
#include "app/flight/position_text.h"
#include "app/world/export_key.h"
#include "archipelago/archipelago_configuration.h"
#include "platform/image/jpeg.h"
#include "platform/scene/camera.h"
#include "random_landscape/nesoria_landscape.h"
#include "random_landscape/random_generator.h"
#include "random_landscape/texture_synthesis.h"

namespace nesoria {
namespace {

// The desktop window, recorded.
struct FakeHost : WindowHost {
  std::string caption = World::cCaption;
  int terminations = 0;
  bool closeRequested = false;
  void SetCaption(const std::string& text) override { caption = text; }
  void Terminate() override { ++terminations; }
  bool CloseRequested() const override { return closeRequested; }
};

// The archipelago without its generation: Initialize records its call and what the window
// had set up by then, so the configuration is seen without generating a land tile.
class WatchedLandscape : public NesoriaLandscape {
public:
  int initializeCalls = 0;
  double ax = 0, az = 0;
  bool renderingDuringInitialize = true;
  std::function<bool()> rendering;
  void Initialize(double x, double z) override {
    ++initializeCalls;
    ax = x;
    az = z;
    renderingDuringInitialize = rendering();
  }
};

// The archipelago's rings without generation: each tile is only recorded (with the world it
// was asked in), and `afterTile` runs once it is done, where the message pump would have
// delivered a close, a key press or a click on the panel during the tile.
class RecordingLandscape : public NesoriaLandscape {
public:
  std::vector<std::pair<int32_t, int32_t>> tiles;
  std::vector<int32_t> worlds;
  int discards = 0;
  std::function<void()> afterTile;

  void Relocate(double x, double z) override {
    // Rings after the first start with all tiles discarded or some kept; none is held here.
    discards += LandTiles().empty();
    NesoriaLandscape::Relocate(x, z);
  }

protected:
  void CreateAndComputeLandTile(int32_t x, int32_t z) override {
    tiles.push_back({x, z});
    worlds.push_back(WorldSeed());
    if (afterTile) afterTile();
  }
};

// The archipelago's first ring with only its start tile generated, for looking at one tile.
class StartTileOnlyLandscape : public NesoriaLandscape {
protected:
  void CreateAndComputeLandTile(int32_t x, int32_t z) override {
    if (LandTiles().empty()) NesoriaLandscape::CreateAndComputeLandTile(x, z);
  }
};

// Images come from the test's loader; the tests run where the build paints the program's
// images all the same, as the program does.
class WorldTest : public ::testing::Test {
protected:
  WorldTest() : oldDirectory_(std::filesystem::current_path()) {
    std::filesystem::current_path(DATA_DIR);
    env_.tickCount = [this] { return now_; };
    env_.loadImage = [this](const std::string& file) {
      loaded_.push_back(file);
      if (file == missing_) throw ImageError("cannot open " + file);
      Bitmap24 image(4, 4);
      image.SetPixel(0, 0, RGB(uint8_t(loaded_.size()), 0, 0));
      return image;
    };
    env_.makeLandscape = [this] {
      auto l = std::make_unique<WatchedLandscape>();
      l->rendering = [this] { return window_->Rendering(); };
      landscape_ = l.get();
      return std::unique_ptr<NesoriaLandscape>(std::move(l));
    };
  }
  ~WorldTest() override { std::filesystem::current_path(oldDirectory_); }
  void Create() {
    window_ = std::make_unique<World>(host_, queue_, env_);
    window_->Create();
  }

  std::filesystem::path oldDirectory_;
  FakeHost host_;
  MainThreadQueue queue_;
  WorldEnvironment env_;
  uint32_t now_ = 5000;
  std::vector<std::string> loaded_;
  std::string missing_;
  WatchedLandscape* landscape_ = nullptr;
  std::unique_ptr<World> window_;
};

TEST_F(WorldTest, TheSceneIsBuiltAsDesigned) {
  Create();
  World& w = *window_;
  EXPECT_EQ(w.ScaledFrame().Scale().x, 7);
  EXPECT_EQ(w.Camera().Parent(), &w.ScaledFrame());
  EXPECT_EQ(w.Renderer().Parent(), &w.ScaledFrame());
  EXPECT_EQ(w.Camera().FocalLength(), 50);
  EXPECT_EQ(w.Camera().DepthOfView(), 800);
  // The renderer's height axis points up the frame: local (x, y, z) lies at frame (-x, z, y).
  const Vector3f d = w.Renderer().Direction(), u = w.Renderer().Up();
  EXPECT_EQ((std::vector<float>{d.x, d.y, d.z, u.x, u.y, u.z}),
            (std::vector<float>{0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(w.Renderer().TileSize(), 32);
  EXPECT_EQ(w.Renderer().CLODPrecision(), 20);
  EXPECT_EQ(w.Renderer().OwnMaterial().FrontEmission().x, 1);
  EXPECT_EQ(w.Renderer().MaterialLibrary(), &w.Materials());
  EXPECT_FALSE(w.Buffer().FogEnable());  // switched on at activation, with its distances
  EXPECT_FALSE(w.Buffer().Lighting());
  EXPECT_NEAR(w.Buffer().BackgroundColor().x, 166 / 255.0, 1e-6);
  EXPECT_NEAR(w.Buffer().FogColor().y, 0.878, 1e-6);
  EXPECT_EQ(w.FrameTimer().Interval(), 1);
}

TEST_F(WorldTest, FormCreateConnectsTheLandscapeAndLoadsTheSevenImagesInOrder) {
  Create();
  World& w = *window_;
  ASSERT_EQ(w.Landscape(), landscape_);
  EXPECT_EQ(landscape_->TerrainRenderer(), &w.Renderer());
  EXPECT_EQ(w.Renderer().HeightDataSource(), landscape_);
  EXPECT_TRUE(w.Renderer().OnHeightDataPostRender());  // the sea
  EXPECT_EQ(landscape_->MaterialName(), "DefaultTexture");
  EXPECT_EQ(landscape_->LandTileSize(), 128);
  EXPECT_NE(w.Materials().LibMaterialByName("DefaultTexture"), nullptr);
  EXPECT_FALSE(w.Rendering());
  EXPECT_FALSE(w.FrameTimer().Enabled());
  // The default material's image first, then the painter's seven; all through the loader,
  // which is what finds them in the folder --images names.
  EXPECT_EQ(loaded_,
            (std::vector<std::string>{"004_neige.jpg", "mousse_1.jpg", "Sea.jpg", "004_neige.jpg",
                                      "017Roche.jpg", "058terresable-sombre.jpg",
                                      "nature073-Terre+Herbe.jpg", "057terresable-Clair.jpg"}));
  EXPECT_EQ(
      GetRValue(w.Materials().LibMaterialByName("DefaultTexture")->TextureImage().Pixel(0, 0)), 1);
  // Each image went where it belongs (the first pixel's red counts the loads).
  EXPECT_EQ(GetRValue(w.Painter().Images().forest.Pixel(0, 0)), 2);
  EXPECT_EQ(GetRValue(w.Painter().Images().grass.Pixel(0, 0)), 7);
  EXPECT_EQ(w.Flight().CamHeight(), 6.0f);
}

TEST_F(WorldTest, AnUnreadableImageStopsFormCreateWithTheLoadersMessage) {
  missing_ = "017Roche.jpg";
  window_ = std::make_unique<World>(host_, queue_, env_);
  try {
    window_->Create();
    FAIL() << "no error";
  } catch (const ImageError& e) {
    EXPECT_NE(std::string(e.what()).find("017Roche.jpg"), std::string::npos);
  }
  ASSERT_FALSE(loaded_.empty());
  EXPECT_EQ(loaded_.back(), "017Roche.jpg");  // nothing after it was read
}

TEST_F(WorldTest, FormActivateConfiguresTheArchipelagoOnce) {
  Create();
  SetRandomState(77);
  window_->Activate();
  World& w = *window_;
  WatchedLandscape& n = *landscape_;
  EXPECT_EQ(n.ExtentX(), 10000);
  EXPECT_EQ(n.ExtentZ(), 10000);
  EXPECT_EQ(n.Depth(), 7);
  EXPECT_TRUE(n.Cyclic());
  EXPECT_FLOAT_EQ(n.IslandDensity(), 0.4f);
  EXPECT_EQ(n.Seed(), 1);
  EXPECT_EQ(n.AmplitudeMin(), 10);
  EXPECT_EQ(n.AmplitudeMax(), 50);
  EXPECT_FLOAT_EQ(n.RoughnessMin(), 0.4f);
  EXPECT_FLOAT_EQ(n.RoughnessMax(), 0.7f);
  EXPECT_EQ(n.SeaLevel(), 0);
  EXPECT_EQ(n.SeaTransparency(), 10);
  ASSERT_NE(w.Materials().LibMaterialByName("Sea"), nullptr);
  EXPECT_EQ(w.Materials().LibMaterialByName("Sea")->Blending(), BlendingMode::bmTransparency);
  EXPECT_EQ(n.SeaMaterialName(), "Sea");
  EXPECT_TRUE(n.SeaDynamic());
  EXPECT_FLOAT_EQ(n.WaveAmplitude(), 0.25f);
  EXPECT_EQ(n.WaveSpeed(), 20);
  EXPECT_TRUE(n.ErosionByRain().Enabled);
  EXPECT_FLOAT_EQ(n.ErosionByRain().ErosionRate, 0.7f);
  EXPECT_FLOAT_EQ(n.ErosionByRain().DepositRate, 0.3f);
  EXPECT_TRUE(n.ErosionBySea().Enabled);
  EXPECT_FLOAT_EQ(n.ErosionBySea().BeachHeight, 1.0f);
  EXPECT_TRUE(n.ErosionByLife().Enabled);
  EXPECT_FLOAT_EQ(n.ErosionByLife().Robustness, 2.0f);
  // The ambient light land tiles are painted with, which the panel starts from.
  EXPECT_FLOAT_EQ(n.AmbientLight(), cDefaultAmbientLight);
  EXPECT_EQ(w.Settings().Specified().ambient, n.AmbientLight());
  EXPECT_NEAR(n.LightDirection().x, -0.6546537, 1e-6);  // normalised by the setter
  EXPECT_NEAR(n.LightDirection().y, -0.3779645, 1e-6);
  EXPECT_TRUE(n.Lighting());
  EXPECT_FALSE(n.Shadows());
  const LandCoverThresholds t = w.Painter().Thresholds();
  EXPECT_EQ((std::vector<float>{t.covLow, t.covHigh, t.covFlat, t.covSteep}),
            (std::vector<float>{1, 45, 2, 65}));
  EXPECT_TRUE(n.LandCover());
  EXPECT_EQ(n.TextureScale(), 2);
  EXPECT_TRUE(n.OnDrawTexture());
  EXPECT_EQ(n.Camera(), &w.Camera());
  EXPECT_EQ(w.Camera().DepthOfView(), 1344);
  EXPECT_EQ(w.Renderer().QualityDistance(), 672);
  EXPECT_TRUE(w.Buffer().FogEnable());
  EXPECT_EQ(w.Buffer().FogStart(), 672);
  EXPECT_EQ(w.Buffer().FogEnd(), 1344);
  EXPECT_EQ(n.initializeCalls, 1);
  EXPECT_EQ(n.ax, 16);
  EXPECT_EQ(n.az, 16);
  EXPECT_FALSE(n.renderingDuringInitialize);  // the waiting message stays up meanwhile
  EXPECT_TRUE(w.Rendering());
  EXPECT_TRUE(w.FrameTimer().Enabled());

  window_->Activate();  // the window regains focus
  EXPECT_EQ(n.initializeCalls, 1);
  window_->Close();
  window_->Destroy();
}

// The detail is a share of the full-resolution radius (half the view distance) and a factor
// on the bintrees' precision; set before activation it waits for it, and it stays when the
// view distance changes.
TEST_F(WorldTest, TheDetailScalesTheFullResolutionRadiusAndTheBintreesPrecision) {
  Create();
  window_->SetDetail({.radius = 0.5, .precision = 1.25});
  EXPECT_EQ(window_->Renderer().QualityDistance(), 20);  // the design's, until activation
  window_->Activate();
  World& w = *window_;
  EXPECT_EQ(w.Renderer().QualityDistance(), 336);
  EXPECT_EQ(w.Renderer().CLODPrecisionFactor(), 1.25f);
  EXPECT_EQ(w.Buffer().FogStart(), 672);  // the fog keeps its distances

  WorldSettings far = w.CurrentSettings();
  far.viewDistance = 2000;
  w.ChangeSettings(far);
  EXPECT_EQ(w.Renderer().QualityDistance(), 500);
  w.SetDetail({.radius = 0, .precision = 1.5});
  EXPECT_EQ(w.Renderer().QualityDistance(), 0);  // none at full resolution
  EXPECT_EQ(w.Renderer().CLODPrecisionFactor(), 1.5f);
  w.SetDetail({});
  EXPECT_EQ(w.Renderer().QualityDistance(), 1000);
  EXPECT_EQ(w.Renderer().CLODPrecisionFactor(), 1.0f);
  EXPECT_TRUE(w.CurrentDetail().Full());
  w.Close();
}

TEST_F(WorldTest, AskedToQuitDuringTheFirstRingItStopsAfterTheTileInHand) {
  const struct {
    const char* label;
    bool close, escape;
  } cases[] = {
      {"close button", true, false}, {"Escape tapped", false, true}, {"nothing", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    bool escapeLatched = false;  // a tap: the key poll answers true once
    env_.isKeyDown = [&](VirtualKeyCode vk) {
      const bool down = vk == VK_ESCAPE && escapeLatched;
      if (vk == VK_ESCAPE) escapeLatched = false;
      return down;
    };
    RecordingLandscape* land = nullptr;
    env_.makeLandscape = [&] {
      auto l = std::make_unique<RecordingLandscape>();
      land = l.get();
      return std::unique_ptr<NesoriaLandscape>(std::move(l));
    };
    host_.closeRequested = false;
    host_.terminations = 0;
    Create();
    land->afterTile = [&] {
      if (land->tiles.size() != 2) return;
      host_.closeRequested = c.close;
      escapeLatched = c.escape;
    };
    window_->Activate();
    const bool quit = c.close || c.escape;
    if (quit)
      EXPECT_EQ(land->tiles.size(), 2u);
    else
      EXPECT_GT(land->tiles.size(), 2u);
    EXPECT_EQ(window_->Rendering(), !quit);
    EXPECT_EQ(window_->FrameTimer().Enabled(), !quit);
    EXPECT_EQ(host_.terminations, quit ? 1 : 0);
    window_->Close();
    window_->Destroy();
    window_.reset();
  }
}

class WorldRingTest : public WorldTest {
protected:
  void Create() {
    env_.makeLandscape = [this] {
      auto l = std::make_unique<RecordingLandscape>();
      land_ = l.get();
      return std::unique_ptr<NesoriaLandscape>(std::move(l));
    };
    WorldTest::Create();
  }
  // The land tile under frame position (x, z).
  std::pair<int32_t, int32_t> TileAt(float x, float z) const {
    int32_t tx, tz;
    land_->FindLandTile(-x, z, tx, tz);
    return {tx, tz};
  }
  RecordingLandscape* land_ = nullptr;
};

// --seed and --start: the first ring is made in that world, there, behind the waiting message.
TEST_F(WorldRingTest, TheFirstRingIsMadeInTheChosenWorldWhereAsked) {
  Create();
  window_->SetWorldSeed(5);
  window_->MoveCameraTo(2000, -3500);
  bool viewShown = true;
  land_->afterTile = [&] { viewShown = viewShown && window_->Rendering(); };
  window_->Activate();
  ASSERT_FALSE(land_->tiles.empty());
  EXPECT_EQ(land_->tiles.front(), TileAt(2000, -3500));
  EXPECT_EQ(window_->Camera().FramePosition().x, 2000);
  EXPECT_EQ(window_->Camera().FramePosition().z, -3500);
  // The first frame shows the island from the camera's height above it, and the bar says so.
  const Vector3f a = window_->Camera().AbsolutePosition();
  const float ground = std::max(window_->Landscape()->SeaLevel(),
                                window_->Renderer().InterpolatedHeight({a.x, a.y, a.z, 1}));
  EXPECT_FLOAT_EQ(window_->Camera().Position().y,
                  (ground + window_->Flight().CamHeight()) * window_->Renderer().Scale().y);
  EXPECT_EQ(window_->Flight().PositionText(),
            FormatCameraPosition(window_->Camera().FramePosition()));
  for (int32_t w : land_->worlds)
    EXPECT_EQ(w, 5);
  EXPECT_EQ(window_->WorldSeed(), 5);
  EXPECT_FALSE(viewShown);
  EXPECT_TRUE(window_->Rendering());
  EXPECT_EQ(window_->Settings().Specified().worldSeed, 0);  // Reset still leads to world 0
  window_->Close();
}

// A move is made at the next frame, behind the waiting message; new settings keep the view
// and discard the tiles first. Either cuts a ring in progress short and is made instead.
TEST_F(WorldRingTest, MovesAndNewSettingsMakeTheRingAgainAtTheNextFrame) {
  Create();
  window_->Activate();
  land_->tiles.clear();
  land_->worlds.clear();

  window_->MoveCameraTo(-700, 900);
  EXPECT_TRUE(window_->RingRequested());
  EXPECT_TRUE(land_->tiles.empty());  // not in the middle of whatever asked
  std::vector<bool> viewDuringTiles;
  land_->afterTile = [&] { viewDuringTiles.push_back(window_->Rendering()); };
  window_->OnFrameTick();
  ASSERT_FALSE(land_->tiles.empty());
  EXPECT_TRUE(window_->LastTick().ringMade);  // the frame's time is the ring's, not the view's
  EXPECT_EQ(window_->Camera().Position().x, -700);
  // Its tile is made if it holds an island; open sea stays open sea.
  const auto at = TileAt(-700, 900);
  EXPECT_EQ(std::count(land_->tiles.begin(), land_->tiles.end(), at),
            land_->IsDefaultTile()(at.first, at.second) ? 0 : 1);
  EXPECT_EQ(viewDuringTiles, std::vector<bool>(viewDuringTiles.size(), false));
  EXPECT_TRUE(window_->Rendering());
  EXPECT_FALSE(window_->RingRequested());

  // New settings: the view stays, the tiles go, the ring is made again in the new world. A
  // second change during that ring stops it after the tile in hand and is made instead.
  land_->tiles.clear();
  land_->worlds.clear();
  viewDuringTiles.clear();
  WorldSettings s = window_->CurrentSettings();
  s.worldSeed = 7;
  window_->ChangeSettings(s);
  land_->afterTile = [&] {
    viewDuringTiles.push_back(window_->Rendering());
    if (land_->tiles.size() == 2) {
      WorldSettings again = window_->CurrentSettings();
      again.worldSeed = 8;
      again.amplitudeMax = 60;
      window_->ChangeSettings(again);
    }
  };
  const int discardsBefore = land_->discards;
  window_->OnFrameTick();
  EXPECT_EQ(land_->discards - discardsBefore, 2);
  ASSERT_GT(land_->worlds.size(), 2u);
  EXPECT_EQ(land_->worlds[0], 7);
  EXPECT_EQ(land_->worlds[1], 7);
  EXPECT_EQ(land_->worlds[2], 8);  // the first ring stopped after its second tile
  EXPECT_EQ(land_->worlds.back(), 8);
  EXPECT_EQ(land_->AmplitudeMax(), 60);
  EXPECT_EQ(window_->Painter().Thresholds().covHigh, 54);  // follows the highest amplitude
  EXPECT_EQ(viewDuringTiles, std::vector<bool>(viewDuringTiles.size(), true));
  EXPECT_FALSE(window_->RingRequested());
  EXPECT_FALSE(window_->MakingRing());

  window_->OnFrameTick();  // a frame of flight
  EXPECT_FALSE(window_->LastTick().ringMade);

  // View-only settings apply at once and make nothing.
  land_->afterTile = nullptr;
  land_->tiles.clear();
  s = window_->CurrentSettings();
  SetFieldOfView(s, 90);
  s.viewDistance = 2000;
  s.seaDynamic = false;
  s.speedMultiplier = 4;
  window_->ChangeSettings(s);
  window_->SetWireframe(true);
  EXPECT_FALSE(window_->RingRequested());
  EXPECT_NEAR(FieldOfViewOfFocalLength(window_->Camera().FocalLength()), 90, 1e-3);
  EXPECT_EQ(window_->Camera().DepthOfView(), 2000);
  EXPECT_EQ(window_->Renderer().QualityDistance(), 1000);
  EXPECT_EQ(window_->Buffer().FogStart(), 1000);
  EXPECT_FALSE(land_->SeaDynamic());
  EXPECT_EQ(window_->Flight().SpeedMultiplier(), 4);
  EXPECT_TRUE(window_->Wireframe());
  window_->OnFrameTick();
  EXPECT_TRUE(land_->tiles.empty());

  // Reset: the specified settings, world 0, made again.
  window_->ResetSettings();
  EXPECT_TRUE(window_->RingRequested());
  window_->OnFrameTick();
  EXPECT_EQ(land_->WorldSeed(), 0);
  EXPECT_EQ(window_->Camera().DepthOfView(), 1344);
  EXPECT_EQ(window_->Camera().FocalLength(), 50);
  EXPECT_TRUE(land_->SeaDynamic());
  EXPECT_FALSE(window_->Wireframe());
  window_->Close();
}

// V, a bookmark: the place is taken whole at the next frame, with its ring. Before that, a
// paint shows the place on show as it was: not the new view (heading, pitch, height, field of
// view) over the old islands, as V right after a world change once did for a frame. A world
// change asked for just before is overtaken: no ring is made in it.
TEST_F(WorldRingTest, APlaceIsTakenWholeWithItsRingAndNothingOfItShowsBefore) {
  Create();
  window_->Activate();
  World& w = *window_;
  land_->tiles.clear();
  land_->worlds.clear();
  const Vector3f position = w.Camera().Position();
  const float heading = HeadingDegrees(w.Camera()), pitch = PitchDegrees(w.Camera());
  const float height = w.Flight().CamHeight(), focalLength = w.Camera().FocalLength();
  const float depth = w.Camera().DepthOfView();

  WorldSettings other = w.CurrentSettings();
  other.worldSeed = 5;
  w.ChangeSettings(other);  // the panel's new world, not yet made
  Place place;
  place.settings = World::DefaultSettings();
  place.settings.worldSeed = 7;
  place.settings.viewDistance = 2000;
  SetFieldOfView(place.settings, 90);
  place.x = -700;
  place.z = 900;
  place.height = 20;
  place.heading = 210;
  place.pitch = -15;
  w.GoToPlace(place);
  EXPECT_TRUE(w.RingRequested());
  EXPECT_EQ(w.Camera().Position().x, position.x);
  EXPECT_EQ(w.Camera().Position().z, position.z);
  EXPECT_NEAR(HeadingDegrees(w.Camera()), heading, 1e-3);
  EXPECT_NEAR(PitchDegrees(w.Camera()), pitch, 1e-3);
  EXPECT_EQ(w.Flight().CamHeight(), height);
  EXPECT_EQ(w.Camera().FocalLength(), focalLength);
  EXPECT_EQ(w.Camera().DepthOfView(), depth);

  std::vector<bool> viewDuringTiles;
  land_->afterTile = [&] { viewDuringTiles.push_back(w.Rendering()); };
  w.OnFrameTick();
  ASSERT_FALSE(land_->worlds.empty());
  EXPECT_EQ(land_->worlds, std::vector<int32_t>(land_->worlds.size(), 7));
  EXPECT_EQ(viewDuringTiles, std::vector<bool>(viewDuringTiles.size(), false));
  EXPECT_EQ(w.WorldSeed(), 7);
  EXPECT_EQ(w.Camera().Position().x, -700);
  EXPECT_EQ(w.Camera().Position().z, 900);
  EXPECT_NEAR(HeadingDegrees(w.Camera()), 210, 1e-3);
  EXPECT_NEAR(PitchDegrees(w.Camera()), -15, 1e-3);
  EXPECT_EQ(w.Flight().CamHeight(), 20);
  EXPECT_NEAR(FieldOfViewOfFocalLength(w.Camera().FocalLength()), 90, 1e-3);
  EXPECT_EQ(w.Camera().DepthOfView(), 2000);
  EXPECT_TRUE(w.Rendering());
  EXPECT_FALSE(w.RingRequested());
  w.Close();
}

TEST_F(WorldRingTest, QuittingDuringARingStopsAfterTheTileInHand) {
  for (const bool move : {false, true}) {
    SCOPED_TRACE(move ? "move" : "new settings");
    host_.closeRequested = false;
    host_.terminations = 0;
    Create();
    window_->Activate();
    land_->tiles.clear();
    if (move) {
      window_->MoveCameraTo(1000, 1000);
    } else {
      WorldSettings s = window_->CurrentSettings();
      s.worldSeed = 3;
      window_->ChangeSettings(s);
    }
    land_->afterTile = [&] {
      if (land_->tiles.size() == 2) host_.closeRequested = true;
    };
    window_->OnFrameTick();
    EXPECT_EQ(land_->tiles.size(), 2u);
    EXPECT_EQ(host_.terminations, 1);
    EXPECT_FALSE(window_->MakingRing());
    window_->Close();
    window_->Destroy();
    window_.reset();
  }
}

// The tile under the camera, its seed and its kind, without disturbing a tile being made.
TEST_F(WorldRingTest, ThePanelsTileUnderTheCamera) {
  Create();
  window_->SetWorldSeed(5);
  window_->Activate();
  SetRandomState(4242);
  const World::TileUnderCamera t = window_->CameraTile();
  EXPECT_EQ(RandomState(), 4242u);
  EXPECT_EQ(std::pair(t.x, t.z), TileAt(16, 16));
  EXPECT_EQ(t.seed, land_->LandTileSeed(t.x, t.z));
  EXPECT_EQ(t.island, !land_->IsDefaultTile()(t.x, t.z));
  window_->Close();
}

TEST(ImagesReadAhead, ReadsTheSevenAtOnceAndHandsEachOutOnce) {
  std::vector<std::string> loads;
  const auto load = [&](const std::string& file) {
    loads.push_back(file);
    Bitmap24 image(2, 2);
    image.SetPixel(0, 0, RGB(uint8_t(loads.size()), 0, 0));
    return image;
  };
  const auto loader = ImagesReadAhead(load);
  EXPECT_EQ(loads,
            std::vector<std::string>(cLandCoverImageFiles.begin(), cLandCoverImageFiles.end()));
  EXPECT_EQ(GetRValue(loader(cSeaImage).Pixel(0, 0)), 2);  // the second read, from memory
  EXPECT_EQ(loads.size(), 7u);
  loader(cSeaImage);  // handed out already: read again
  EXPECT_EQ(loads.size(), 8u);
}

TEST(ImagesReadAhead, TheFirstBadImageThrowsBeforeTheRestAreRead) {
  std::vector<std::string> loads;
  const auto load = [&](const std::string& file) -> Bitmap24 {
    loads.push_back(file);
    if (file == cCliffImage) throw ImageError(file + ": cannot open file");
    return Bitmap24(2, 2);
  };
  EXPECT_THROW(ImagesReadAhead(load), ImageError);
  EXPECT_EQ(loads.back(), cCliffImage);
}

TEST_F(WorldTest, ThePainterIsTheWindowsLandCover) {
  Create();
  window_->Activate();
  SetRandomState(123);
  const Vector4f a = landscape_->OnDrawTexture()(*landscape_, 1, 2, 20 * 128.0, {0, 1, 0, 0});
  SetRandomState(123);
  const Vector4f b = window_->Painter().OnDrawTexture(*landscape_, 1, 2, 20 * 128.0, {0, 1, 0, 0});
  EXPECT_EQ((std::vector<float>{a.x, a.y, a.z, a.w}), (std::vector<float>{b.x, b.y, b.z, b.w}));
  window_->Close();
}

TEST_F(WorldTest, TheCaptionShowsTheStatusLineAndClosingStopsTheFrames) {
  Create();
  window_->OnStatusTick();
  EXPECT_NE(host_.caption.find(" FPS - 0  Idle: 0%"), std::string::npos) << host_.caption;
  window_->Activate();
  window_->Close();
  EXPECT_FALSE(window_->Rendering());
  EXPECT_FALSE(window_->FrameTimer().Enabled());
  window_->Destroy();
  EXPECT_EQ(window_->Landscape(), nullptr);
  EXPECT_EQ(window_->Renderer().HeightDataSource(), nullptr);
  EXPECT_FALSE(window_->Renderer().OnHeightDataPostRender());
}

}  // namespace
}  // namespace nesoria

namespace nesoria {
namespace {

TEST_F(WorldTest, EExportsTheIslandUnderTheCameraAndSaysWhereOrThatThereIsOnlySea) {
  env_.makeLandscape = [] { return std::make_unique<StartTileOnlyLandscape>(); };
  Create();
  // Start over island (x, 0), found by the density test, so that the start tile is shown.
  NesoriaLandscape& land = *window_->Landscape();
  ConfigureArchipelago(land);
  int32_t island = 0;
  while (land.IsDefaultTile()(island, 0))
    ++island;
  const auto over = [](int32_t x) { return -(float(x) * 128 + 64); };  // frame x over tile x
  window_->MoveCameraTo(over(island), 64);
  window_->Activate();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("nesoria_e_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);

  const std::string name = "nesoria-w0-p" + std::to_string(island) + "p0";
  ExportKey exportKey(*window_, dir);
  const ExportKey::Note exported = exportKey.Export();
  EXPECT_FALSE(exported.failed);
  const std::string note = exported.text;
  EXPECT_NE(note.find("Island (" + std::to_string(island) + ", 0) exported: "), std::string::npos)
      << note;
  EXPECT_NE(note.find((dir / name).string()), std::string::npos) << note;
  for (const std::string suffix :
       {"-heights.png", "-heights.json", "-texture.png", "-texture.json", ".glb", ".json"})
    EXPECT_TRUE(std::filesystem::exists(dir / (name + suffix))) << suffix;
  // The heights are on the fixed range of the archipelago's amplitude limits.
  std::ifstream sidecar(dir / (name + "-heights.json"));
  const std::string text((std::istreambuf_iterator<char>(sidecar)), {});
  EXPECT_NE(text.find("\"min_property\": -50.0"), std::string::npos) << text;
  EXPECT_NE(text.find("\"range\": \"fixed\""), std::string::npos) << text;

  // Over open sea nothing is written: a default tile, and tile (-1, 0), whose island a
  // default start makes but the renderer never shows.
  int32_t sea = island + 1;
  while (!land.IsDefaultTile()(sea, 0))
    ++sea;
  ASSERT_TRUE(land.IsDefaultTile()(-1, 0));
  const auto before = std::distance(std::filesystem::directory_iterator(dir), {});
  for (const int32_t x : {sea, -1}) {
    window_->Camera().SetPosition({over(x), 6, 64});
    EXPECT_EQ(exportKey.Export().text,
              "No island here: tile (" + std::to_string(x) + ", 0) is open sea");
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), before);

  window_->Close();
  window_->Destroy();
  std::filesystem::remove_all(dir);
}

// The archipelago with its land made on a worker only when the test orders it, exactly as a
// flight orders it, and handed over unadopted; rings make nothing.
class OrderedTileLandscape : public NesoriaLandscape {
public:
  void Initialize(double, double) override {}
  void Relocate(double, double) override {}
  std::optional<MadeLandTile> Make(int32_t x, int32_t z) {
    OrderLandTile(x, z, 0);
    Workers()->WaitIdle();
    return Workers()->TakeFinished();
  }
};

// A land tile's heights and texture, hashed (FNV-1a), or 0 for open sea.
uint64_t Fingerprint(const CustomRandomHDS* tile,
                     const std::function<const Bitmap24*(int32_t i, int32_t j)>& part) {
  if (!tile) return 0;
  uint64_t h = 14695981039346656037ull;
  const auto add = [&h](const void* data, size_t size) {
    for (size_t i = 0; i < size; ++i)
      h = (h ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
  };
  for (int x = 0; x <= tile->Size(); ++x)
    for (int y = 0; y <= tile->Size(); ++y)
      add(&tile->HeightMap()[x][y], sizeof(float));
  for (int32_t j = 0; j < 4; ++j)
    for (int32_t i = 0; i < 4; ++i) {
      const Bitmap24* m = part(i, j);
      EXPECT_NE(m, nullptr) << tile->TileMaterialName(i, j);
      if (!m) continue;
      const Bitmap24& image = *m;
      for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
          const auto c = image.Pixel(x, y);
          add(&c, sizeof c);
        }
    }
  return h;
}

// Every control of the F1 panel that says it changes the islands changes the island it makes:
// each is moved on its own from the settings at start, the island under the camera is made
// again, and it must differ from the one made with nothing moved. Both ways the program
// makes islands: on a worker (as it flies) and on the main thread (--synchronous).
TEST_F(WorldTest, EveryIslandControlOfThePanelChangesTheIslandItMakes) {
  struct Control {
    const char* name;
    std::function<void(WorldSettings&)> move;
  };
  const Control controls[] = {
      {"world seed", [](WorldSettings& s) { s.worldSeed = 7; }},
      {"density", [](WorldSettings& s) { s.islandDensity = 0; }},
      {"amplitude min", [](WorldSettings& s) { s.amplitudeMin = 30; }},
      {"amplitude max", [](WorldSettings& s) { s.amplitudeMax = 75; }},
      {"roughness min", [](WorldSettings& s) { s.roughnessMin = 0.1f; }},
      {"roughness max", [](WorldSettings& s) { s.roughnessMax = 0.95f; }},
      {"rain", [](WorldSettings& s) { s.rain = false; }},
      {"erosion rate", [](WorldSettings& s) { s.erosionRate = 0.2f; }},
      {"deposit rate", [](WorldSettings& s) { s.depositRate = 0.9f; }},
      {"life", [](WorldSettings& s) { s.life = false; }},
      {"robustness", [](WorldSettings& s) { s.robustness = 8; }},
      {"sea (beaches)", [](WorldSettings& s) { s.beaches = false; }},
      {"sun azimuth", [](WorldSettings& s) { SetSun(s, SunAzimuth(s) + 120, SunElevation(s)); }},
      {"sun elevation", [](WorldSettings& s) { SetSun(s, SunAzimuth(s), 75); }},
      {"ambient", [](WorldSettings& s) { s.ambient = 0.9f; }},
      {"shadows", [](WorldSettings& s) { s.shadows = true; }},
      {"sea transparency", [](WorldSettings& s) { s.seaTransparency = 30; }},
  };
  env_.loadImage = LoadJPGtexture;  // the real images: light and colour show in the texture
  for (const bool onWorker : {true, false}) {
    SCOPED_TRACE(onWorker ? "on a worker" : "on the main thread");
    OrderedTileLandscape* ordered = nullptr;
    env_.landTileWorkers = onWorker ? 1 : 0;
    env_.makeLandscape = [&]() -> std::unique_ptr<NesoriaLandscape> {
      if (!onWorker) return std::make_unique<StartTileOnlyLandscape>();
      auto l = std::make_unique<OrderedTileLandscape>();
      ordered = l.get();
      return l;
    };
    Create();
    NesoriaLandscape& land = *window_->Landscape();
    ConfigureArchipelago(land);
    int32_t island = 0;  // an island of world 0, with the settings at start
    while (land.IsDefaultTile()(island, 0))
      ++island;
    window_->MoveCameraTo(-(float(island) * 128 + 64), 64);
    window_->Activate();
    // The island under the camera as the program makes it with the settings in force.
    const auto made = [&]() -> uint64_t {
      if (land.IsDefaultTile()(island, 0)) return 0;
      const float ambient = window_->CurrentSettings().ambient;
      if (onWorker) {
        std::optional<MadeLandTile> m = ordered->Make(island, 0);
        EXPECT_TRUE(m && m->tile) << "no tile made";
        if (!m || !m->tile) return 0;
        EXPECT_EQ(m->tile->AmbientLight(), ambient);
        return Fingerprint(m->tile.get(),
                           [&](int32_t i, int32_t j) { return m->texture.Part(i, j); });
      }
      EXPECT_EQ(land.LandTiles().size(), 1u);
      if (land.LandTiles().empty()) return 0;
      EXPECT_EQ(land.LandTiles().front()->AmbientLight(), ambient);
      const CustomRandomHDS* held = land.LandTiles().front().get();
      return Fingerprint(held, [&](int32_t i, int32_t j) -> const Bitmap24* {
        const LibMaterial* m = window_->Materials().LibMaterialByName(held->TileMaterialName(i, j));
        return m ? &m->TextureImage() : nullptr;
      });
    };
    // The panel's ambient light at start is the one tiles have always had.
    const WorldSettings start = window_->CurrentSettings();
    EXPECT_EQ(start.ambient, cDefaultAmbientLight);
    const uint64_t unmoved = made();
    ASSERT_NE(unmoved, 0u);
    for (const Control& c : controls) {
      SCOPED_TRACE(c.name);
      WorldSettings s = start;
      c.move(s);
      window_->ChangeSettings(s);
      ASSERT_TRUE(window_->RingRequested()) << "not taken as a change of the islands";
      window_->OnFrameTick();  // the ring, made again with the control moved
      EXPECT_NE(made(), unmoved) << "the island is the same";
    }
    // Back to the settings at start: the same island again, bit for bit.
    window_->ChangeSettings(start);
    window_->OnFrameTick();
    EXPECT_EQ(made(), unmoved);
    window_->Close();
    window_->Destroy();
    window_.reset();
  }
}

}  // namespace
}  // namespace nesoria
