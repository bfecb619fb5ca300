/*
 * Drives the main window through create, activate, close and destroy, with the desktop, clock,
 * image loading, key poll and landscape supplied by the test. FormCreate builds the scene,
 * connects the landscape and loads the images; FormActivate configures the landscape, has it
 * initialised and only then turns rendering on. One test landscape replaces Initialize to expose
 * the configuration, the other keeps Initialize and replaces the making of a tile, so that
 * quitting halfway through the first ring can be played out. The read-ahead image loader is tested
 * without a window.
 */
#include "app/main_window.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/jpeg.h"
#include "random_landscape/nesoria_landscape.h"
#include "random_landscape/random_generator.h"

namespace nesoria {
namespace {

// The desktop window, recorded.
struct FakeHost : WindowHost {
  std::string caption = MainWindow::cCaption;
  int repaints = 0, terminations = 0;
  bool closeRequested = false;
  void SetCaption(const std::string& text) override { caption = text; }
  void Repaint() override { ++repaints; }
  void Terminate() override { ++terminations; }
  bool CloseRequested() const override { return closeRequested; }
};

// The archipelago without its generation: Initialize records its call and what the window
// had set up by then, so the configuration is seen without generating a land tile.
class WatchedLandscape : public NesoriaLandscape {
public:
  int initializeCalls = 0;
  float ax = 0, az = 0;
  // Starts as true, so a test that expects false also fails if Initialize never ran.
  bool renderingDuringInitialize = true;
  // Must be set before Initialize is called, because calling an empty std::function throws.
  std::function<bool()> rendering;
  // The base Initialize is deliberately not called: it would generate the first ring.
  void Initialize(float x, float z) override {
    ++initializeCalls;
    ax = x;
    az = z;
    renderingDuringInitialize = rendering();
  }
};

// The archipelago's first ring without generation: each tile is only recorded, and
// `afterTile` runs once it is done, where the message pump would have delivered a close or
// a key press during the tile.
class RecordingLandscape : public NesoriaLandscape {
public:
  std::vector<std::pair<int32_t, int32_t>> tiles;
  std::function<void()> afterTile;

protected:
  // The hook runs after the tile is recorded, so inside it tiles.size() already counts the tile
  // just finished.
  void CreateAndComputeLandTile(int32_t x, int32_t z) override {
    tiles.push_back({x, z});
    if (afterTile) afterTile();
  }
};

// The materials "DefaultTexture" and "Sea" are read from the working directory, as in the
// program, so the tests run where the build paints the images.
class MainWindowTest : public ::testing::Test {
protected:
  // The working directory belongs to the whole process, so the old one is saved before the change
  // and the destructor puts it back.
  MainWindowTest() : oldDirectory_(std::filesystem::current_path()) {
    std::filesystem::current_path(DATA_DIR);
    env_.tickCount = [this] { return now_; };
    env_.loadImage = [this](const std::string& file) {
      // The name is noted before the possible throw, so a file that fails is the last entry in
      // loaded_.
      loaded_.push_back(file);
      if (file == missing_) throw ImageError("cannot open " + file);
      Bitmap24 image(4, 4);
      image.SetPixel(0, 0, RGB(uint8_t(loaded_.size()), 0, 0));
      return image;
    };
    env_.makeLandscape = [this] {
      auto l = std::make_unique<WatchedLandscape>();
      // window_ is read when the landscape asks, not when this lambda is made.
      l->rendering = [this] { return window_->Rendering(); };
      // Ownership goes to the window; this plain pointer is only for looking, and must not be used
      // once FormDestroy has let the landscape go.
      landscape_ = l.get();
      return std::unique_ptr<NesoriaLandscape>(std::move(l));
    };
  }
  ~MainWindowTest() override { std::filesystem::current_path(oldDirectory_); }
  // FormCreate already loads images and makes the landscape, so whatever a test changes in env_
  // must be set before this call.
  void Create() {
    window_ = std::make_unique<MainWindow>(host_, queue_, env_);
    window_->FormCreate();
  }

  std::filesystem::path oldDirectory_;
  FakeHost host_;
  MainThreadQueue queue_;
  MainWindowEnvironment env_;
  // The tick count the window reads. It stands still, so no time passes between two readings.
  uint32_t now_ = 5000;
  std::vector<std::string> loaded_;
  std::string missing_;
  WatchedLandscape* landscape_ = nullptr;
  // Declared last and so destroyed first, while the host, queue and environment it was built with
  // still exist.
  std::unique_ptr<MainWindow> window_;
};

TEST_F(MainWindowTest, TheSceneIsBuiltAsDesigned) {
  Create();
  MainWindow& w = *window_;
  EXPECT_EQ(w.DummyCube1().Scale().x, 7);
  EXPECT_EQ(w.Camera1().Parent(), &w.DummyCube1());
  EXPECT_EQ(w.TerrainRenderer1().Parent(), &w.DummyCube1());
  EXPECT_EQ(w.Camera1().FocalLength(), 50);
  EXPECT_EQ(w.Camera1().DepthOfView(), 800);
  // The renderer's height axis points up the frame: local (x, y, z) lies at frame (-x, z, y).
  const Vector3f d = w.TerrainRenderer1().Direction(), u = w.TerrainRenderer1().Up();
  EXPECT_EQ((std::vector<float>{d.x, d.y, d.z, u.x, u.y, u.z}),
            (std::vector<float>{0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(w.TerrainRenderer1().TileSize(), 32);
  EXPECT_EQ(w.TerrainRenderer1().CLODPrecision(), 20);
  EXPECT_EQ(w.TerrainRenderer1().OwnMaterial().FrontEmission().x, 1);
  EXPECT_EQ(w.TerrainRenderer1().MaterialLibrary(), &w.MaterialLibrary1());
  EXPECT_FALSE(w.Buffer().FogEnable());  // switched on at activation, with its distances
  EXPECT_FALSE(w.Buffer().Lighting());
  EXPECT_NEAR(w.Buffer().BackgroundColor().x, 166 / 255.0, 1e-6);
  EXPECT_NEAR(w.Buffer().FogColor().y, 0.878, 1e-6);
  EXPECT_EQ(w.AsyncTimer1().Interval(), 1);
}

TEST_F(MainWindowTest, FormCreateConnectsTheLandscapeAndLoadsTheSevenImagesInOrder) {
  Create();
  MainWindow& w = *window_;
  ASSERT_EQ(w.Nesoria(), landscape_);
  EXPECT_EQ(landscape_->TerrainRenderer(), &w.TerrainRenderer1());
  EXPECT_EQ(w.TerrainRenderer1().HeightDataSource(), landscape_);
  EXPECT_TRUE(w.TerrainRenderer1().OnHeightDataPostRender());  // the sea
  EXPECT_EQ(landscape_->MaterialName(), "DefaultTexture");
  EXPECT_EQ(landscape_->LandTileSize(), 128);
  EXPECT_NE(w.MaterialLibrary1().LibMaterialByName("DefaultTexture"), nullptr);
  EXPECT_FALSE(w.Rendering());
  EXPECT_FALSE(w.AsyncTimer1().Enabled());
  // The order matters to the checks below: the forest image is load 1 and the grass image load 6.
  EXPECT_EQ(loaded_,
            (std::vector<std::string>{"mousse_1.jpg", "Sea.jpg", "004_neige.jpg", "017Roche.jpg",
                                      "058terresable-sombre.jpg", "nature073-Terre+Herbe.jpg",
                                      "057terresable-Clair.jpg"}));
  // Each image went where it belongs (the first pixel's red counts the loads).
  EXPECT_EQ(GetRValue(w.Painter().Images().forest.Pixel(0, 0)), 1);
  EXPECT_EQ(GetRValue(w.Painter().Images().grass.Pixel(0, 0)), 6);
  EXPECT_EQ(w.Flight().CamHeight(), 6.0f);
}

TEST_F(MainWindowTest, AnUnreadableImageStopsFormCreateWithTheLoadersMessage) {
  // The fourth of the seven files, so three good loads come before it and three must not follow.
  missing_ = "017Roche.jpg";
  // Built by hand instead of with Create, so that only FormCreate runs inside the try block.
  window_ = std::make_unique<MainWindow>(host_, queue_, env_);
  try {
    window_->FormCreate();
    FAIL() << "no error";
  } catch (const ImageError& e) {
    EXPECT_NE(std::string(e.what()).find("017Roche.jpg"), std::string::npos);
  }
  // Calling back() on an empty vector is undefined, so the test stops here if nothing was loaded.
  ASSERT_FALSE(loaded_.empty());
  EXPECT_EQ(loaded_.back(), "017Roche.jpg");  // nothing after it was read
}

TEST_F(MainWindowTest, FormActivateConfiguresTheArchipelagoOnce) {
  Create();
  // A state different from the seed of 1 expected below, so that a seed simply copied from it
  // would be noticed.
  SetRandomState(77);
  window_->FormActivate();
  MainWindow& w = *window_;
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
  ASSERT_NE(w.MaterialLibrary1().LibMaterialByName("Sea"), nullptr);
  EXPECT_EQ(w.MaterialLibrary1().LibMaterialByName("Sea")->Blending(),
            BlendingMode::bmTransparency);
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
  EXPECT_FLOAT_EQ(n.AmbientLight(), 0.4f);
  // The squares are about 3/7 and 1/7, which leaves 3/7 for z in a vector of length one.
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
  EXPECT_EQ(n.Camera(), &w.Camera1());
  // Activation raises the depth of view from the designed 800 to 1344. Full quality ends and fog
  // begins at half of that, 672, and the fog is complete at 1344, so terrain has faded out where
  // the view is cut off.
  EXPECT_EQ(w.Camera1().DepthOfView(), 1344);
  EXPECT_EQ(w.TerrainRenderer1().QualityDistance(), 672);
  EXPECT_TRUE(w.Buffer().FogEnable());
  EXPECT_EQ(w.Buffer().FogStart(), 672);
  EXPECT_EQ(w.Buffer().FogEnd(), 1344);
  EXPECT_EQ(n.initializeCalls, 1);
  EXPECT_EQ(n.ax, 16);
  EXPECT_EQ(n.az, 16);
  EXPECT_FALSE(n.renderingDuringInitialize);  // the waiting message stays up meanwhile
  EXPECT_TRUE(w.Rendering());
  EXPECT_TRUE(w.AsyncTimer1().Enabled());

  // A second activation must not configure or initialise again, or the world would be rebuilt
  // under a running view.
  window_->FormActivate();  // the window regains focus
  EXPECT_EQ(n.initializeCalls, 1);
  window_->FormClose();
  window_->FormDestroy();
}

TEST_F(MainWindowTest, AskedToQuitDuringTheFirstRingItStopsAfterTheTileInHand) {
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
      // Asking about Escape clears the latch, as a real tap would be used up. If the window polled
      // it and ignored the answer, the request would be lost and the case would fail.
      if (vk == VK_ESCAPE) escapeLatched = false;
      return down;
    };
    RecordingLandscape* land = nullptr;
    env_.makeLandscape = [&] {
      auto l = std::make_unique<RecordingLandscape>();
      land = l.get();
      return std::unique_ptr<NesoriaLandscape>(std::move(l));
    };
    // The host is shared by all three cases, so its request and its count start afresh in each.
    host_.closeRequested = false;
    host_.terminations = 0;
    Create();
    // Set only after Create, because land is null until the window has called makeLandscape.
    land->afterTile = [&] {
      // The request arrives as the second tile ends, so a third must not start. The case without a
      // request shows that the ring does have more than two.
      if (land->tiles.size() != 2) return;
      host_.closeRequested = c.close;
      escapeLatched = c.escape;
    };
    window_->FormActivate();
    const bool quit = c.close || c.escape;
    if (quit)
      EXPECT_EQ(land->tiles.size(), 2u);
    else
      EXPECT_GT(land->tiles.size(), 2u);
    // An abandoned ring leaves the view off and the frame timer disabled, and the host is told to
    // terminate exactly once. This is checked before FormClose, so the activation itself must have
    // done it.
    EXPECT_EQ(window_->Rendering(), !quit);
    EXPECT_EQ(window_->AsyncTimer1().Enabled(), !quit);
    EXPECT_EQ(host_.terminations, quit ? 1 : 0);
    window_->FormClose();
    window_->FormDestroy();
    // The callbacks refer to variables of this pass, so the window goes before they do.
    window_.reset();
  }
}

TEST(ImagesReadAhead, ReadsTheSevenAtOnceAndHandsEachOutOnce) {
  std::vector<std::string> loads;
  const auto load = [&](const std::string& file) {
    loads.push_back(file);
    Bitmap24 image(2, 2);
    image.SetPixel(0, 0, RGB(uint8_t(loads.size()), 0, 0));
    return image;
  };
  // All seven files are read during this call, before the returned loader is asked for one.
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
  // The name is recorded before the throw, so the bad file is itself the last entry; a later name
  // here would mean that reading went on.
  EXPECT_EQ(loads.back(), cCliffImage);
}

TEST_F(MainWindowTest, ThePainterIsTheWindowsLandCover) {
  Create();
  window_->FormActivate();
  // Painting draws on the global random state, so both calls start from 123. Without the second
  // reset the colours could differ although the same painter ran.
  SetRandomState(123);
  const Vector4f a = landscape_->OnDrawTexture()(*landscape_, 1, 2, 20 * 128.0, {0, 1, 0, 0});
  SetRandomState(123);
  const Vector4f b = window_->Painter().OnDrawTexture(*landscape_, 1, 2, 20 * 128.0, {0, 1, 0, 0});
  EXPECT_EQ((std::vector<float>{a.x, a.y, a.z, a.w}), (std::vector<float>{b.x, b.y, b.z, b.w}));
  window_->FormClose();
}

TEST_F(MainWindowTest, TheCaptionShowsTheStatusLineAndClosingStopsTheFrames) {
  Create();
  // The status line works before activation too; no frame has been drawn yet, hence the zeros.
  window_->Timer1Timer();
  EXPECT_NE(host_.caption.find(" FPS - 0  Idle: 0%"), std::string::npos) << host_.caption;
  window_->FormActivate();
  window_->FormClose();
  EXPECT_FALSE(window_->Rendering());
  EXPECT_FALSE(window_->AsyncTimer1().Enabled());
  // The renderer is still there after FormDestroy while the landscape is not, so its data source
  // and sea callback must both be cleared or they would refer to a destroyed object.
  window_->FormDestroy();
  EXPECT_EQ(window_->Nesoria(), nullptr);
  EXPECT_EQ(window_->TerrainRenderer1().HeightDataSource(), nullptr);
  EXPECT_FALSE(window_->TerrainRenderer1().OnHeightDataPostRender());
}

}  // namespace
}  // namespace nesoria
