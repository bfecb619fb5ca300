// The world on show, tying together what it is made of: the scene (app/world/world_scene.h),
// the frame-loop timer, the 500 ms status timer, the land-cover painter, the flight, and the one
// landscape, an endless archipelago, with its settings (put into effect by
// app/world/settings_applier.h) and its rings of land tiles (made by app/world/ring_maker.h).
// Create builds it and loads the images; Activate configures the landscape, generates the
// first ring of land tiles and switches rendering on; each frame-loop tick then flies the
// camera (OnFrameTick); Close and Destroy take it down. Rings of land tiles are made again for
// a move across the map and for new settings.
//
// The desktop window around it is a WindowHost, so the world runs without a display in tests.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/flight/flight_control.h"
#include "app/keys/keyboard.h"
#include "app/timing/async_timer.h"
#include "app/timing/frame_governor.h"
#include "app/timing/poll_timer.h"
#include "app/world/ring_maker.h"
#include "app/world/settings_applier.h"
#include "app/world/window_host.h"
#include "app/world/world_scene.h"
#include "archipelago/archipelago_configuration.h"
#include "archipelago/land_cover_painter.h"
#include "archipelago/place_code.h"
#include "archipelago/settings_model.h"
#include "platform/image/bitmap.h"
#include "random_landscape/base_random_hds.h"

namespace nesoria {

class FarField;
class FarFieldView;
class NesoriaLandscape;

// Replaceable parts of the outside world (tests, --autopilot).
struct WorldEnvironment {
  std::function<uint32_t()> tickCount;            // default GetTickCount
  std::function<bool(VirtualKeyCode)> isKeyDown;  // default IsKeyDown
  // Reads one of the seven images by its name; default LoadJPGtexture (the working directory).
  std::function<Bitmap24(const std::string&)> loadImage;
  // Creates the landscape in Create (tests watch it through a subclass).
  std::function<std::unique_ptr<NesoriaLandscape>()> makeLandscape;
  // Worker threads that make land tiles off the frame; 0 makes them on the main thread, one
  // at a time, the flight pausing while one is made.
  int32_t landTileWorkers = 0;
};

// The program's land tile workers: on 2 cores, next to the software rasterizer's own threads,
// one worker keeps frames steadiest (measured with --autopilot).
inline constexpr int32_t cLandTileWorkers = 1;
// The longest a frame spends adopting a finished land tile (its textures uploaded).
inline constexpr auto cAdoptionBudget = std::chrono::microseconds(2000);

// Reads the seven images now with `load` (the first bad one throws) and returns a loader that
// hands each out once from memory; any other request goes to `load`. The program reads its
// images before it opens a window, so a bad one ends the run without touching the display.
std::function<Bitmap24(const std::string&)> ImagesReadAhead(
    const std::function<Bitmap24(const std::string&)>& load);

class World {
public:
  static constexpr const char* cCaption = "Nesoria";

  // `host` and `queue` (through which the frame-loop timer hands its ticks over) must outlive
  // the window. Builds the scene as the window's design sets it; Create does the rest.
  World(WindowHost& host, MainThreadQueue& queue, WorldEnvironment env = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Creates the landscape, connects it to the renderer and loads the seven images. An image
  // that cannot be read throws ImageError naming the file, and Create stops there.
  void Create();
  // Configures the landscape, camera, quality and fog, generates the first ring of land tiles
  // and switches rendering on. Runs once: a later activation does nothing. Asked to quit
  // meanwhile (close button or Escape), it stops the ring after the tile in hand, leaves
  // rendering off and terminates the window, so the program ends without a long wait.
  void Activate();
  // Switches rendering off, so no frame reaches the landscape any more.
  void Close();
  // Frees the landscape and its land tiles. Rendering must be off.
  void Destroy();
  // Activate has configured the landscape (the settings exist from then on).
  bool Activated() const { return activated_; }

  // The world on show: 0 is the specified archipelago. Before Activate, the world the
  // first ring is made in; later, a change like any other generation setting.
  int32_t WorldSeed() const { return activated_ ? settings_.Current().worldSeed : startWorld_; }
  void SetWorldSeed(int32_t seed);
  // Sends the camera to frame position (x, ?, z) and makes the ring there as at start-up,
  // with the waiting message: the land tiles still in reach stay, the others go, and no
  // grid position ever holds two. Before Activate it sets where the first ring is made
  // (instead of 16, 16); later the move is made at the start of the next frame, so any
  // handler may ask for it. Coordinates beyond the world's edge (cWorldEdge) are brought
  // back to it; they must be finite (AssertionFailure).
  void MoveCameraTo(double frameX, double frameZ);

  // The settings the program starts with when no option changes them, as Activate will
  // specify them: what place codes carry their differences from.
  static WorldSettings DefaultSettings();
  // Where the camera is and what world it shows, as a place code carries it. Only after
  // Activate.
  Place CurrentPlace();
  // Goes to `place`: its settings (the wireframe switch and the speed kept as they are), the
  // ring made around it with the waiting message as for a move, then the camera's height,
  // heading and pitch. All of it is taken at the start of the next frame, when the ring is
  // made, so that no paint before it shows the place's view or settings over the islands on
  // show. Before Activate, the first ring is made there, in its world. The position is brought
  // within the world's edge, as MoveCameraTo does.
  void GoToPlace(const Place& place);
  // Makes every land tile within reach of the camera now, keeping those there and freeing the
  // others, and with the horizon every far tile within the far field's radius: a film's frame
  // waits for the islands it shows. Only after Activate.
  void MakeTilesInReach();
  // The sea's clock (NesoriaLandscape::SetSeaClock). Only with a landscape.
  void SetSeaClock(std::function<uint32_t()> milliseconds);

  // Whether the first ring is made with the far field on (--horizon); a place that goes with
  // the start keeps its own unless this is true. Before Activate only.
  void SetHorizonAtStart(bool on) { startHorizon_ = on; }
  // The far field while the Horizon switch is on, else nullptr.
  // (Its share drawn, the frame governor's lever, comes with the detail: SetDetail.)
  FarField* Far() const { return apply_.Far(); }
  // Its view while the Horizon switch is on, else nullptr.
  FarFieldView* FarView() const { return apply_.FarView(); }
  // The settings model: the current and the specified settings.
  const SettingsModel& Settings() const { return settings_; }
  // The settings of the F1 panel, with the flight speed as the flight now has it.
  // Only after Activate.
  const WorldSettings& CurrentSettings();
  // Takes new settings: view-only changes apply at once (seen at the next paint); a change
  // of what land tiles are made from discards them and makes the ring around the camera
  // again at the start of the next frame. Ignored before Activate.
  void ChangeSettings(const WorldSettings& next);
  // Back to the specified settings, world 0 included.
  void ResetSettings();
  // The terrain drawn as lines (the panel's and the W key's switch).
  bool Wireframe() const { return activated_ && settings_.Current().wireframe; }
  void SetWireframe(bool on);

  // A ring of land tiles is being made (start-up, a move, new settings).
  bool MakingRing() const { return rings_.Making(); }
  // A ring is asked for and not begun yet.
  bool RingRequested() const { return rings_.Requested(); }

  // The land tile under the camera, its seed and whether it is an island or open sea.
  struct TileUnderCamera {
    int32_t x = 0, z = 0, seed = 0;
    bool island = false;
  };
  // Leaves the random generator as it was. Only with a landscape.
  TileUnderCamera CameraTile() const;

  bool Rendering() const { return rendering_; }
  // Starts or stops the frame loop and shows or hides the 3D view (the waiting message shows
  // while it is hidden).
  void SetRendering(bool value);

  // The world's part of a frame: a ring asked for is made (it takes the frame), or the camera
  // flies (time step, position, landscape update, keys and height). The frame loop paints
  // after it.
  void OnFrameTick();
  // Whether the last OnFrameTick made land, which takes a frame for reasons the frame's
  // detail has no part in.
  struct TickReport {
    bool ringMade = false;      // a ring of land tiles took the tick
    int64_t landTilesMade = 0;  // land tiles that arrived in the tick
  };
  const TickReport& LastTick() const { return lastTick_; }

  // The terrain's detail against the specified one (full by default): the share of the
  // full-resolution radius (half the view distance) and the bintrees' precision factor.
  // Kept across view settings; the frame budget changes it between frames.
  const Detail& CurrentDetail() const { return apply_.CurrentDetail(); }
  void SetDetail(const Detail& detail);
  // The status line in the caption (the 500 ms timer's handler).
  void OnStatusTick();

  // Runs the 500 ms status timer when it is due (the main loop and the message pump call it).
  void PollStatusTimer(PollTimer::Clock::time_point now) { statusTimer_.Poll(now); }
  PollTimer::Clock::time_point StatusTimerDue() const { return statusTimer_.NextDue(); }

  // Releases the scene's OpenGL resources; the context must be current.
  void DestroyHandles();

  // The parts, for the desktop window, the program and tests.
  nesoria::Scene& Scene() { return scene_.Scene(); }
  DummyCube& ScaledFrame() { return scene_.ScaledFrame(); }
  nesoria::Camera& Camera() { return scene_.Camera(); }
  nesoria::TerrainRenderer& Renderer() { return scene_.Renderer(); }
  nesoria::MaterialLibrary& Materials() { return scene_.Materials(); }
  SceneBuffer& Buffer() { return scene_.Buffer(); }
  AsyncTimer& FrameTimer() { return frameTimer_; }
  NesoriaLandscape* Landscape() { return landscape_.get(); }
  const LandCoverPainter& Painter() const { return painter_; }
  // The flight: its keys, the mouse over the 3D view, the bar's position.
  FlightControl& Flight() { return flight_; }
  // Told when the flight meets the world's edge (the program shows a note).
  void SetOnWorldEdge(std::function<void()> handler) { onWorldEdge_ = std::move(handler); }
  // Moves the camera's render origin after it once it has left the origin's reach (the
  // renderer reads the camera's origin): between frames, so that the offsets OpenGL sees
  // stay small. Anything that places the camera itself (a replay) calls it after.
  void FollowOrigin();

  // Land tiles generated since Create.
  int64_t LandTilesGenerated() const { return landTilesGenerated_; }

private:
  WindowHost& host_;
  WorldEnvironment env_;
  bool rendering_ = false;
  bool activated_ = false;
  int64_t landTilesGenerated_ = 0;
  std::pair<double, double> start_{cStartFrameX, cStartFrameZ};
  std::function<void()> onWorldEdge_;
  std::optional<Place> startPlace_;  // where GoToPlace before Activate asked to start
  int32_t startWorld_ = 0;
  bool startHorizon_ = false;
  SettingsModel settings_;
  TickReport lastTick_;

  // Destroyed in reverse order: the frame-loop timer goes first of all, then the far field
  // (with the applier), then the landscape, before the renderer and the material library it
  // refers to.
  WorldScene scene_;
  LandCoverPainter painter_;
  FlightControl flight_;
  PollTimer statusTimer_;
  std::unique_ptr<NesoriaLandscape> landscape_;
  SettingsApplier apply_;
  RingMaker rings_;
  AsyncTimer frameTimer_;
};

}  // namespace nesoria
