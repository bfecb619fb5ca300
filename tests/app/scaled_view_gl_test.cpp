// The view at a render scale below 1 on a real context: drawn at its scaled size and blitted
// over the whole of its place, the bar and the overlays at the window's own resolution, and
// pictures that are saved drawn at full resolution unless a scale is pinned.
#include "app/window/scaled_view.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/overlays/overlays.h"
#include "app/run/frame_loop.h"
#include "app/timing/frame_pacer.h"
#include "app/timing/main_thread_queue.h"
#include "app/window/desktop_window.h"
#include "app/window/frame_paint.h"
#include "app/window/screenshots.h"
#include "app/world/world.h"
#include "platform/gl/render_target.h"
#include "random_landscape/nesoria_landscape.h"
#include "tests/app/test_window.h"
#include "tests/gl/gl_fixture.h"
#include "tests/support/scratch_dir_test.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace nesoria {
namespace {

TEST(ScaledView, SizeRoundsEachSideAndKeepsAPixel) {
  const struct {
    int width, height;
    double scale;
    std::pair<int, int> size;
  } cases[] = {
      {1920, 1080, 0.5, {960, 540}}, {626, 493, 0.875, {548, 431}}, {626, 493, 0.625, {391, 308}},
      {1920, 1080, 1, {1920, 1080}}, {1, 1, 0.5, {1, 1}},           {3, 2, 0.01, {1, 1}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScaledView::Size(c.width, c.height, c.scale), c.size)
        << c.width << "x" << c.height << " at " << c.scale;
}

// Each pixel doubled only where the picture is half its place, an odd side rounded up as a
// scale of one half rounds it; smooth everywhere else.
TEST(ScaledView, FilterDoublesPixelsOnlyAtOneHalf) {
  using enum BlitFilter;
  const struct {
    std::pair<int, int> from, to;
    BlitFilter filter;
  } cases[] = {
      {{960, 530}, {1920, 1060}, bfNearest},  {{313, 247}, {626, 493}, bfNearest},
      {{961, 531}, {1921, 1061}, bfNearest},  {{960, 528}, {1920, 1055}, bfNearest},
      {{960, 530}, {1921, 1060}, bfLinear},   {{1440, 795}, {1920, 1060}, bfLinear},
      {{548, 431}, {626, 493}, bfLinear},     {{958, 530}, {1920, 1060}, bfLinear},
      {{960, 527}, {1920, 1060}, bfLinear},   {{480, 265}, {1920, 1060}, bfLinear},
      {{1920, 1060}, {1920, 1060}, bfLinear},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScaledView::Filter(c.from, c.to), c.filter)
        << c.from.first << "x" << c.from.second << " to " << c.to.first << "x" << c.to.second;
}

class ScaledViewGL : public GLFixture {
protected:
  // The colour of pixel (x, y), bottom row first, of the picture CheckerboardScaled draws:
  // rows of blue sky at the top of `height`, `sky` of them at the left and more to the right
  // (a row more every fifth column), below them at the left a row of blue with one red pixel
  // in its fifth column, then single red and green pixels in a checkerboard.
  static Color32 Source(int x, int y, int height, int sky) {
    const int rows = sky > 0 ? sky + x / 5 : 0;
    if (y >= height - rows) return RGB(0, 0, 255);
    if (y == height - sky - 1) return x == 4 ? RGB(255, 0, 0) : RGB(0, 0, 255);
    return (x + y) % 2 ? RGB(255, 0, 0) : RGB(0, 255, 0);
  }
  // That picture, at `scale` of a window of `width` x `height`, as it lands in the window (top
  // row first).
  // A view may be given that has drawn before (at other scales); by default a new one draws.
  static Bitmap24 CheckerboardScaled(double scale, int width, int height, int sky = 0,
                                     ScaledView* used = nullptr) {
    RenderTarget window(width, height);
    window.Bind();
    ScaledView fresh;
    ScaledView& scaled = used ? *used : fresh;
    EXPECT_TRUE(scaled.Begin(width, height, scale));
    glEnable(GL_SCISSOR_TEST);
    for (int y = 0; y < scaled.Height(); ++y)
      for (int x = 0; x < scaled.Width(); ++x) {
        glScissor(x, y, 1, 1);
        const Color32 c = Source(x, y, scaled.Height(), sky);
        glClearColor(float(c & 0xFF) / 255, float((c >> 8) & 0xFF) / 255,
                     float((c >> 16) & 0xFF) / 255, 1);
        glClear(GL_COLOR_BUFFER_BIT);
      }
    glDisable(GL_SCISSOR_TEST);
    scaled.End(0, 0, width, height, &window);
    Bitmap24 picture = window.ReadPixels();
    window.Unbind();
    return picture;
  }
};

// A half-size picture, left half red and right half green, scaled over a view of 200 x 130
// above a blue bar of 20 rows: the halves fill the view's halves, the bar is untouched.
TEST_F(ScaledViewGL, TheScaledPictureFillsItsPlaceAndNothingElse) {
  RenderTarget window(200, 150);
  window.Bind();
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ScaledView scaled;
  ASSERT_TRUE(scaled.Begin(200, 130, 0.5));
  EXPECT_EQ(scaled.Width(), 100);
  EXPECT_EQ(scaled.Height(), 65);
  glEnable(GL_SCISSOR_TEST);
  for (const auto& [x, red] : {std::pair{0, 1.0f}, std::pair{50, 0.0f}}) {
    glScissor(x, 0, 50, 65);
    glClearColor(red, 1 - red, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glDisable(GL_SCISSOR_TEST);
  scaled.End(0, 20, 200, 130, &window);
  const Bitmap24 picture = window.ReadPixels();  // top row first
  EXPECT_EQ(picture.Pixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(picture.Pixel(95, 129), RGB(255, 0, 0));
  EXPECT_EQ(picture.Pixel(105, 0), RGB(0, 255, 0));
  EXPECT_EQ(picture.Pixel(199, 129), RGB(0, 255, 0));
  for (int x : {0, 100, 199})
    for (int y : {130, 149})
      EXPECT_EQ(picture.Pixel(x, y), RGB(0, 0, 255)) << x << "," << y;
  // Drawing goes to the destination afterwards.
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_NE(bound, 0);
  window.Unbind();
}

// At one half each pixel of the picture becomes a block of 2 x 2, its colour unmixed, also
// where a side is odd (the last half block cut off) and where rows of plain sky at the top are
// filled rather than scaled, however far down they reach in each part of the width; at three
// quarters neighbours are blended.
TEST_F(ScaledViewGL, AtOneHalfEachPixelIsDoubledElsewhereBlended) {
  const struct {
    int width, height, sky;
  } cases[] = {{40, 30, 0}, {41, 31, 0}, {40, 30, 6}, {41, 31, 5}, {40, 30, 11}, {8, 30, 14}};
  for (const auto& c : cases) {
    const Bitmap24 half = CheckerboardScaled(0.5, c.width, c.height, c.sky);
    const int h = (c.height + 1) / 2;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        // Top row first: row y of the window is row height - 1 - y as drawn.
        ASSERT_EQ(half.Pixel(x, y), Source(x / 2, (c.height - 1 - y) / 2, h, c.sky))
            << c.width << "x" << c.height << " sky " << c.sky << " at " << x << "," << y;
      }
  }
  const Bitmap24 threeQuarters = CheckerboardScaled(0.75, 40, 30);
  int mixed = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const Color32 c = threeQuarters.Pixel(x, y);
      mixed += c != RGB(255, 0, 0) && c != RGB(0, 255, 0);
    }
  EXPECT_GT(mixed, 40 * 30 / 4);
}

// The governor going back and forth between two scales makes no new target each time: the
// target of the scale before is kept, and each picture is the one a new view draws.
TEST_F(ScaledViewGL, TheTargetOfTheScaleBeforeIsKept) {
  ScaledView scaled;
  const struct {
    double scale;
    int made;  // targets made so far
  } steps[] = {{0.5, 1}, {0.625, 2}, {0.5, 2}, {0.625, 2}, {0.75, 3}, {0.625, 3}, {0.5, 4}};
  for (const auto& step : steps) {
    const Bitmap24 used = CheckerboardScaled(step.scale, 41, 31, 5, &scaled);
    const Bitmap24 fresh = CheckerboardScaled(step.scale, 41, 31, 5);
    for (int y = 0; y < 31; ++y)
      ASSERT_EQ(std::memcmp(used.ScanLine(y), fresh.ScanLine(y), used.RowBytes()), 0)
          << step.scale << " row " << y;
    EXPECT_EQ(scaled.TargetsMade(), step.made) << step.scale;
  }
}

struct QuietHost : WindowHost {
  void SetCaption(const std::string&) override {}
  void Terminate() override {}
  bool CloseRequested() const override { return false; }
};

class ScaledFrameGL : public ScratchDirTest {
protected:
  ScaledFrameGL() : oldDirectory_(std::filesystem::current_path()) {
    std::filesystem::current_path(DATA_DIR);  // the program's images
  }
  ~ScaledFrameGL() override { std::filesystem::current_path(oldDirectory_); }
  std::filesystem::path oldDirectory_;
};

// The program's own frame, through FramePaint and the overlays: at a scale of a half the view
// is drawn at half its size and fills its place, and the bar is as sharp as at full scale.
// A picture asked for is drawn at full resolution whatever the world's scale, unless the loop
// is told to draw pictures at a scale of their own.
TEST_F(ScaledFrameGL, TheViewIsScaledTheBarIsNotAndPicturesAreAtFullResolution) {
  std::unique_ptr<DesktopWindow> window;
  ASSERT_NO_FATAL_FAILURE(OpenTestWindow(window));
  {
    Overlays overlays(window->Window());
    MainThreadQueue queue;
    WorldEnvironment env;
    env.landTileWorkers = 0;
    env.makeLandscape = [] {
      auto land = std::make_unique<NesoriaLandscape>();
      land->SetGenerationRadius(1);  // a ring of nine positions keeps the test short
      return land;
    };
    World world(*window, queue, env);
    Screenshots screenshots(dir_);
    FramePacer pacer(60, false);
    FrameLoop loop(world, *window, overlays, screenshots, queue, pacer);
    window->Show();
    world.Create();
    world.Activate();
    ASSERT_TRUE(world.Rendering());
    world.SetSeaClock([] { return 0u; });  // the same sea in every picture

    const int width = window->FramebufferWidth(), height = window->FramebufferHeight();
    const int bar = window->BarPixels();
    ASSERT_GT(height, bar);
    // One frame as the loop paints it, read back before it is shown.
    ScaledView scaled;
    const auto paint = [&](double scale) {
      world.SetDetail({.renderScale = scale});
      Bitmap24 picture;
      {
        FramePaint frame(*window);
        EXPECT_TRUE(frame.DrawView(world, scaled, scale));
        frame.WholeWindow();
        overlays.Draw(&world, bar);
        picture = ReadBackBuffer(width, height);
      }
      window->Swap();
      EXPECT_EQ(TakeGLErrors(), "");
      return picture;
    };
    paint(1);  // the first frame after new tiles asks again for the areas they marked
    const Bitmap24 full = paint(1);
    const Bitmap24 half = paint(0.5);
    EXPECT_EQ(scaled.Width(), (width + 1) / 2);
    EXPECT_EQ(scaled.Height(), (height - bar + 1) / 2);
    // The view's corners are drawn (not the window's black): the picture fills its place.
    for (const auto& [x, y] :
         {std::pair{0, 0}, std::pair{width - 1, 0}, std::pair{width - 1, height - bar - 1},
          std::pair{0, height - bar - 1}})
      EXPECT_NE(half.Pixel(x, y), RGB(0, 0, 0)) << x << "," << y;
    int viewDiffers = 0;
    for (int y = 0; y < height - bar; ++y)
      viewDiffers += std::memcmp(full.ScanLine(y), half.ScanLine(y), full.RowBytes()) != 0;
    EXPECT_GT(viewDiffers, (height - bar) / 4);  // the sky's plain rows may be alike
    // The bar's position, at its left, is the same pixel for pixel (the scale shows at its
    // right end).
    for (int y = height - bar; y < height; ++y)
      EXPECT_EQ(std::memcmp(full.ScanLine(y), half.ScanLine(y), 150 * 3), 0) << "bar row " << y;

    // Nothing of what the back buffer held before shows through: beside the view (at either
    // scale) the bar's rows are cleared to black, and a frame without a view is black all over.
    const auto overWhite = [&](bool view, double scale) {
      window->Context().MakeCurrent();
      glClearColor(1, 1, 1, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glClearColor(0, 0, 0, 1);
      Bitmap24 picture;
      {
        FramePaint frame(*window);
        if (view) {
          EXPECT_TRUE(frame.DrawView(world, scaled, scale));
        }
        frame.WholeWindow();
        picture = ReadBackBuffer(width, height);
      }
      window->Swap();
      return picture;
    };
    for (const double scale : {1.0, 0.5}) {
      const Bitmap24 picture = overWhite(true, scale);
      for (int y = 0; y < height; ++y)
        for (int x : {0, width / 2, width - 1}) {
          const Color32 c = picture.Pixel(x, y);
          if (y >= height - bar)
            ASSERT_EQ(c, RGB(0, 0, 0)) << "scale " << scale << " bar " << x << "," << y;
          else
            ASSERT_NE(c, RGB(255, 255, 255)) << "scale " << scale << " view " << x << "," << y;
        }
    }
    const Bitmap24 blank = overWhite(false, 1);
    for (int y = 0; y < height; ++y)
      for (int x : {0, width / 2, width - 1})
        ASSERT_EQ(blank.Pixel(x, y), RGB(0, 0, 0)) << "no view " << x << "," << y;

    // Pictures saved through the loop: their views, as RGB rows top first (the bar shows the
    // world's scale, which differs).
    const auto shot = [&](double worldScale, const std::string& name) {
      world.SetDetail({.renderScale = worldScale});
      bool saved = false;
      screenshots.Request(dir_ / name, [&saved](bool ok, const std::string&) { saved = ok; });
      loop.Paint();
      EXPECT_TRUE(saved) << name;
      int w = 0, h = 0;
      unsigned char* rgb = stbi_load((dir_ / name).c_str(), &w, &h, nullptr, 3);
      EXPECT_NE(rgb, nullptr) << name;
      EXPECT_EQ(w, width);
      EXPECT_EQ(h, height);
      std::string view;
      if (rgb && w == width && h == height)
        view.assign(reinterpret_cast<const char*>(rgb), size_t(width) * (height - bar) * 3);
      stbi_image_free(rgb);
      return view;
    };
    const std::string atFull = shot(1, "full.png");
    ASSERT_FALSE(atFull.empty());
    EXPECT_TRUE(shot(0.5, "auto.png") == atFull);  // drawn at 1 however low the world's scale
    loop.SetScreenshotRenderScale(0.5);
    EXPECT_FALSE(shot(1, "pinned.png") == atFull);  // a pinned scale is what pictures show
    world.Close();
    world.DestroyHandles();
    world.Destroy();
  }
}

}  // namespace
}  // namespace nesoria
