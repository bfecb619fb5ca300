// The window's overlays and the wireframe drawn on a real context: the help panel, the map of
// the program's first ring of islands, and the terrain and sea as lines over the view. The overlays
// are drawn by ImGui's OpenGL 2 backend into an off-screen target of the window's size, as the
// window draws them. The images are kept as overlay_help.png, overlay_map.png,
// overlay_wireframe.png and overlay_shaded.png in the build tree's test-artefacts folder.
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_opengl2.h>

#include "app/flight/level_view.h"
#include "app/keys/key_table.h"
#include "app/overlays/help_overlay.h"
#include "app/overlays/map_overlay.h"
#include "app/timing/main_thread_queue.h"
#include "app/world/world.h"
#include "archipelago/cover_colours.h"
#include "platform/gl/render_target.h"
#include "platform/image/image_file.h"
#include "random_landscape/nesoria_landscape.h"
#include "tests/gl/gl_fixture.h"
#include "tests/support/artefacts.h"

namespace nesoria {
namespace {

constexpr int cWidth = 626, cHeight = 513, cBar = 25;

bool Near(Color32 c, Vector4f want, int tolerance) {
  return std::abs(GetRValue(c) - int(want.x * 255)) <= tolerance &&
         std::abs(GetGValue(c) - int(want.y * 255)) <= tolerance &&
         std::abs(GetBValue(c) - int(want.z * 255)) <= tolerance;
}

// The program's own window logic (the scene as designed, its images, its painter) without
// the desktop window, after its first ring of land tiles: what the program shows at start.
struct NoWindow : WindowHost {
  void SetCaption(const std::string&) override {}
  void Terminate() override {}
  bool CloseRequested() const override { return false; }
};

class OverlayGLTest : public OffscreenGLFixture {
protected:
  OverlayGLTest() : OffscreenGLFixture(cWidth, cHeight) {}

  static void SetUpTestSuite() {
    GLFixture::SetUpTestSuite();
    if (!context_) return;
    world_ = std::make_unique<FirstRing>();
  }
  static void TearDownTestSuite() {
    world_.reset();
    GLFixture::TearDownTestSuite();
  }

  void SetUp() override {
    OffscreenGLFixture::SetUp();
    if (HasFatalFailure()) return;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(cWidth, cHeight);
    io.DeltaTime = 1.0f / 60;
    font_ = io.Fonts->AddFontDefault();
    ImGui_ImplOpenGL2_Init();
  }
  void TearDown() override {
    if (target_) {
      map_.DestroyHandles();
      ImGui_ImplOpenGL2_Shutdown();
      ImGui::DestroyContext();
      target_->Unbind();
      target_.reset();
    }
    GLFixture::TearDown();
  }

  // Clears to the sky's colour and draws `overlay` as the window does, frame after frame (a
  // panel that sizes itself to its content shows from its second frame on).
  Bitmap24 DrawOverlay(const std::function<void()>& overlay, const std::string& artefact) {
    for (int frame = 0; frame < 2; ++frame) {
      glViewport(0, 0, cWidth, cHeight);
      glClearColor(166 / 255.0f, 202 / 255.0f, 240 / 255.0f, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      ImGui_ImplOpenGL2_NewFrame();
      ImGui::NewFrame();
      ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
      overlay();
      ImGui::PopStyleVar();
      ImGui::Render();
      ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    }
    Bitmap24 image = target_->ReadPixels();
    SavePng(ArtefactPath(artefact), image);
    return image;
  }

  struct FirstRing {
    FirstRing() {
      // The program reads its images from its working directory.
      const std::filesystem::path here = std::filesystem::current_path();
      std::filesystem::current_path(DATA_DIR);
      window.Create();
      window.Activate();
      std::filesystem::current_path(here);
      window.Close();  // no frame loop: the tests draw
      // The highest island of the ring (the camera's own tile at start is open sea).
      float highest = -1e30f;
      for (const auto& tile : window.Landscape()->LandTiles()) {
        const LandTileRecord& at = tile->LandTileInfo();
        if (window.Landscape()->IsDefaultTile()(at.x, at.z) || tile->MaxHeight() <= highest)
          continue;
        highest = tile->MaxHeight();
        islandX = at.x;
        islandZ = at.z;
      }
    }
    ~FirstRing() {
      window.DestroyHandles();
      window.Destroy();
    }
    // Frame (X, Z) of a point (x, z) terrain units into the island's tile from its south-west
    // corner.
    float FrameX(float x) const { return -(float(islandX) * 128 + x); }
    float FrameZ(float z) const { return float(islandZ) * 128 + z; }
    // The camera at frame (X, Y, Z), level, turned to `heading` and pitched by `pitch`.
    void Look(Vector3f at, float heading, float pitch) {
      Camera& camera = window.Camera();
      camera.SetPosition(at);
      camera.SetDirection({0, 0, 1});
      camera.SetUp({0, 1, 0});
      TurnAboutWorldUp(camera, heading);
      camera.Pitch(pitch);
    }
    NoWindow host;
    MainThreadQueue queue;
    nesoria::World window{host, queue};
    int32_t islandX = 0, islandZ = 0;
  };

  static inline std::unique_ptr<FirstRing> world_;
  ImFont* font_ = nullptr;
  MapOverlay map_;
};

TEST_F(OverlayGLTest, TheHelpPanelListsEveryKeyOverTheView) {
  const Bitmap24 image =
      DrawOverlay([&] { DrawHelpOverlay(cWidth, cHeight, cBar, font_); }, "overlay_help.png");
  // A dark panel in the middle of the view, its text light, the view's sky around it.
  int panel = 0, text = 0;
  for (int y = 150; y < 330; ++y)
    for (int x = 150; x < 470; ++x) {
      const Color32 c = image.Pixel(x, y);
      panel += GetBValue(c) < 80 && GetRValue(c) < 60;
      text += GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) > 200;
    }
  EXPECT_GT(panel, 180 * 320 / 2);
  EXPECT_GT(text, 1500) << "too little text for the list of keys";
  EXPECT_TRUE(Near(image.Pixel(3, 3), {166 / 255.0f, 202 / 255.0f, 240 / 255.0f, 1}, 2));
  // The panel is as tall as the list: one line per entry and a few more.
  int top = -1, bottom = -1;
  for (int y = 0; y < cHeight; ++y)
    if (GetBValue(image.Pixel(cWidth / 2, y)) < 80) {
      if (top < 0) top = y;
      bottom = y;
    }
  EXPECT_GT(bottom - top, int(KeyEntries().size()) * 13);
}

TEST_F(OverlayGLTest, TheMapShowsTheIslandsTheIslandsToComeTheSeaAndTheCamera) {
  ASSERT_TRUE(world_);
  FirstRing& w = *world_;
  // The camera where the program starts, heading 90 (towards terrain +x, right on the map).
  w.Look({16, 6, 16}, 90, 0);
  map_.SetShown(true);
  const NesoriaLandscape& archipelago = *w.window.Landscape();
  const MapColouring colouring{.seaTransparency = archipelago.SeaTransparency(),
                               .thresholds = w.window.Painter().Thresholds()};
  const Bitmap24 image = DrawOverlay(
      [&] { map_.Draw(archipelago, w.window.Camera(), colouring, cWidth, cHeight - cBar, font_); },
      "overlay_map.png");
  const MapFrame& f = map_.Frame();
  ASSERT_GT(f.size, 300);
  int land = 0, toCome = 0, sea = 0, marker = 0;
  for (int y = int(f.top); y < int(f.top + f.size); ++y)
    for (int x = int(f.left); x < int(f.left + f.size); ++x) {
      const Color32 c = image.Pixel(x, y);
      land += GetGValue(c) > GetRValue(c) + 20 && GetGValue(c) > GetBValue(c) + 20;
      toCome += Near(c, cIslandToComeColour, 12) || Near(c, cIslandToComeHatchColour, 12);
      sea += Near(c, cDeepSeaColour, 12);
      marker += GetRValue(c) > 200 && GetGValue(c) < 60 && GetBValue(c) < 60;
    }
  EXPECT_GT(land, 200) << "no island drawn from its heights";
  EXPECT_GT(toCome, 1000) << "no islands to come";
  EXPECT_GT(sea, 10000) << "no open sea";
  EXPECT_GT(marker, 30) << "no camera marker";
  // The marker points right (heading 90): its red lies right of the centre, not left of it.
  const int cx = int(f.left + f.size / 2), cy = int(f.top + f.size / 2);
  auto red = [&](int x, int y) {
    const Color32 c = image.Pixel(x, y);
    return GetRValue(c) > 200 && GetGValue(c) < 60;
  };
  EXPECT_TRUE(red(cx + 6, cy));
  EXPECT_FALSE(red(cx - 6, cy));
  // A click at the centre is the camera's own place; one to the right is east (frame -X).
  const auto here = map_.FramePositionAt(float(cx) + 0.5f, float(cy) + 0.5f);
  ASSERT_TRUE(here);
  EXPECT_NEAR(here->first, 16, f.unitsPerPixel);
  EXPECT_NEAR(here->second, 16, f.unitsPerPixel);
  const auto east = map_.FramePositionAt(float(cx) + 100.5f, float(cy) + 0.5f);
  ASSERT_TRUE(east);
  EXPECT_NEAR(east->first, 16 - 100 * f.unitsPerPixel, f.unitsPerPixel);
  EXPECT_FALSE(map_.FramePositionAt(f.left - 2, f.top - 2));
}

TEST_F(OverlayGLTest, TheWireframeDrawsTheTrianglesOfTerrainAndSeaAsLinesOverTheView) {
  ASSERT_TRUE(world_);
  FirstRing& w = *world_;
  // From the island's south-west, looking down at it and at the sea beyond.
  w.Look({w.FrameX(18), 30, w.FrameZ(18)}, 45, -25);
  Scene& scene = w.window.Scene();
  const Camera& camera = w.window.Camera();
  SceneBuffer& buffer = w.window.Buffer();
  const int viewHeight = cHeight - cBar;
  auto render = [&](bool wireframe, const std::string& artefact) {
    glViewport(0, 0, cWidth, cHeight);
    glClearColor(0.5f, 0.5f, 0.5f, 1);  // the bar's rows: grey, to be left alone
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    for (int i = 0; i < 2; ++i) {  // the second frame has every tile prepared
      buffer.Render(scene, camera, cWidth, viewHeight, 0, cBar);
      if (wireframe) buffer.RenderWireframe(scene, camera, cWidth, viewHeight, 0, cBar);
    }
    Bitmap24 image = target_->ReadPixels();
    SavePng(ArtefactPath(artefact), image);
    return image;
  };
  const Bitmap24 shaded = render(false, "overlay_shaded.png");
  const Bitmap24 lines = render(true, "overlay_wireframe.png");
  // Black line pixels, in the upper (far, mostly sea) and lower (near, the island) halves.
  auto black = [](const Bitmap24& b, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < cWidth; ++x)
        n += b.Pixel(x, y) == RGB(0, 0, 0);
    return n;
  };
  const int horizon = viewHeight / 3;
  EXPECT_EQ(black(shaded, 0, viewHeight), 0);
  EXPECT_GT(black(lines, horizon, viewHeight / 2), 500) << "no lines far out";
  EXPECT_GT(black(lines, viewHeight / 2, viewHeight), 2000) << "no lines near the camera";
  // Lines, not filled triangles: most of the view still shows the shaded picture.
  EXPECT_LT(black(lines, 0, viewHeight), cWidth * viewHeight / 5);
  // The bar's rows (below the view) are left alone.
  EXPECT_EQ(black(lines, viewHeight, cHeight), 0);
}

}  // namespace
}  // namespace nesoria
