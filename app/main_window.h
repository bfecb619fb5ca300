// The program's one window and the scene it holds: a scaling dummy cube (scale 7) with the
// camera and the terrain renderer, the material library, the scene buffer (sky, fog), the
// frame-loop timer, the 500 ms status timer, the land-cover painter and the one landscape,
// an endless archipelago. FormCreate builds it and loads the images; FormActivate configures
// the landscape, generates the first ring of land tiles and switches rendering on; the frame
// loop then flies the camera; FormClose and FormDestroy take it down.
//
// The desktop window around it (GLFW, the bar, painting) is a WindowHost, so the window's
// logic runs without a display in tests.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/async_timer.h"
#include "app/flight_control.h"
#include "app/keyboard.h"
#include "app/poll_timer.h"
#include "archipelago/land_cover_painter.h"
#include "platform/bitmap.h"
#include "platform/camera.h"
#include "platform/dummy_cube.h"
#include "platform/material_library.h"
#include "platform/scene.h"
#include "platform/scene_buffer.h"
#include "terrain/terrain_renderer.h"

namespace nesoria {

class BaseRandomHDS;
class NesoriaLandscape;

// What the main window needs from the desktop window that shows it.
class WindowHost {
public:
  virtual ~WindowHost() = default;
  virtual void SetCaption(const std::string& text) = 0;
  // Draws the window now: the 3D view (when rendering), the bar, the waiting message.
  virtual void Repaint() = 0;
  // Ends the program's message loop; the loop then closes the window normally.
  virtual void Terminate() = 0;
  // The user has asked the window to close (its close button).
  virtual bool CloseRequested() const = 0;
};

// Replaceable parts of the outside world (tests, --autopilot).
struct MainWindowEnvironment {
  std::function<uint32_t()> tickCount;                    // default GetTickCount
  std::function<bool(VirtualKeyCode)> isKeyDown;          // default IsKeyDown
  std::function<Bitmap24(const std::string&)> loadImage;  // default LoadJPGtexture
  // Creates the landscape in FormCreate (tests watch it through a subclass).
  std::function<std::unique_ptr<NesoriaLandscape>()> makeLandscape;
};

// Reads the seven images now with `load` (the first bad one throws) and returns a loader that
// hands each out once from memory; any other request goes to `load`. The program reads its
// images before it opens a window, so a bad one ends the run without touching the display.
std::function<Bitmap24(const std::string&)> ImagesReadAhead(
    const std::function<Bitmap24(const std::string&)>& load);

class MainWindow {
public:
  static constexpr const char* cCaption = "Nesoria";
  static constexpr const char* cWaitingMessage =
      "Landscape initialisation in progress. Please wait...";

  // `host` and `queue` (through which the frame-loop timer hands its ticks over) must outlive
  // the window. Builds the scene as the window's design sets it; FormCreate does the rest.
  MainWindow(WindowHost& host, MainThreadQueue& queue, MainWindowEnvironment env = {});
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Creates the landscape, connects it to the renderer and loads the seven images. An image
  // that cannot be read throws ImageError naming the file, and FormCreate stops there.
  void FormCreate();
  // Configures the landscape, camera, quality and fog, generates the first ring of land tiles
  // and switches rendering on. Runs once: a later activation does nothing. Asked to quit
  // meanwhile (close button or Escape), it stops the ring after the tile in hand, leaves
  // rendering off and terminates the window, so the program ends without a long wait.
  void FormActivate();
  // Switches rendering off, so no frame reaches the landscape any more.
  void FormClose();
  // Frees the landscape and its land tiles. Rendering must be off.
  void FormDestroy();

  bool Rendering() const { return rendering_; }
  // Starts or stops the frame loop and shows or hides the 3D view (the waiting message shows
  // while it is hidden).
  void SetRendering(bool value);

  // One frame (the frame-loop timer's handler).
  void AsyncTimer1Timer();
  void ProcessKeyboard(double deltaTime);
  // Mouse events of the 3D view, view pixels.
  void SceneViewer1MouseDown(ShiftState shift, int32_t x, int32_t y);
  void SceneViewer1MouseMove(ShiftState shift, int32_t x, int32_t y);
  // The status line in the caption (the 500 ms timer's handler).
  void Timer1Timer();
  // The land-cover painter installed on the landscape.
  Vector4f OnDrawTexture(BaseRandomHDS& sender, int32_t x, int32_t y, double z,
                         const Vector4f& normal);

  // Runs the 500 ms status timer when it is due (the main loop and the message pump call it).
  void PollTimer1(PollTimer::Clock::time_point now) { timer1_.Poll(now); }
  PollTimer::Clock::time_point Timer1Due() const { return timer1_.NextDue(); }

  // E: exports the land tile under the camera into `directory` (heights, texture and a mesh
  // with the sea, each with a sidecar) and returns the bar's note on where they went.
  std::string ExportLandTile(const std::filesystem::path& directory = ".");

  // Releases the scene's OpenGL resources; the context must be current.
  void DestroyHandles();

  // The parts, for the desktop window, the program and tests.
  Scene& Scene1() { return scene_; }
  DummyCube& DummyCube1() { return dummyCube_; }
  nesoria::Camera& Camera1() { return camera_; }
  nesoria::TerrainRenderer& TerrainRenderer1() { return renderer_; }
  nesoria::MaterialLibrary& MaterialLibrary1() { return materialLibrary_; }
  SceneBuffer& Buffer() { return buffer_; }
  AsyncTimer& AsyncTimer1() { return asyncTimer1_; }
  NesoriaLandscape* Nesoria() { return nesoria_.get(); }
  const LandCoverPainter& Painter() const { return painter_; }
  FlightControl& Flight() { return flight_; }
  // The bar's text: the camera position as the last frame found it.
  const std::string& DebugText() const { return flight_.PositionText(); }
  // Land tiles generated since FormCreate.
  int64_t LandTilesGenerated() const { return landTilesGenerated_; }

private:
  // Whether the user has asked to quit (close button, or Escape polled now); once seen, it
  // stays seen. Used while the first ring is made, when no frame polls the keys.
  bool QuitAsked();

  WindowHost& host_;
  MainWindowEnvironment env_;
  bool rendering_ = false;
  bool activated_ = false;
  bool quitAsked_ = false;
  int64_t landTilesGenerated_ = 0;

  // Destroyed in reverse order: the landscape goes before the renderer and the material
  // library it refers to, and the frame-loop timer goes first of all.
  nesoria::MaterialLibrary materialLibrary_;
  Scene scene_;
  DummyCube dummyCube_;
  nesoria::Camera camera_;
  nesoria::TerrainRenderer renderer_;
  SceneBuffer buffer_;
  LandCoverPainter painter_;
  FlightControl flight_;
  PollTimer timer1_;
  std::unique_ptr<NesoriaLandscape> nesoria_;
  AsyncTimer asyncTimer1_;
};

}  // namespace nesoria
