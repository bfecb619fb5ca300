#include "app/application.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <ostream>

#include <GLFW/glfw3.h>

#include "app/app_window.h"
#include "app/frame_statistics.h"
#include "app/land_tile_hold.h"
#include "app/main_thread_queue.h"
#include "app/main_window.h"
#include "app/window_pump.h"
#include "platform/material_library.h"
#include "platform/message_pump.h"
#include "random_landscape/nesoria_landscape.h"
#include "random_landscape/texture_synthesis.h"

namespace nesoria {

namespace {

using Clock = std::chrono::steady_clock;

// The window repaints itself during a generation at most this often when nothing damaged it
// (only the waiting message and the bar are then on show).
constexpr auto cPumpRepaintPeriod = std::chrono::milliseconds(100);
// The pump does its real work at most this often; yields in between only count.
constexpr auto cPumpInterval = std::chrono::milliseconds(10);

// Uninstalls the pump however the run ends, so no yield reaches a window that is gone.
struct PumpGuard {
  ~PumpGuard() { SetMessagePump({}); }
};

// What the options ask of a run, watched frame by frame.
class RunGoal {
public:
  RunGoal(const Options& options, AppWindow& window, std::ostream& err,
          Clock::time_point processStart)
      : options_(options), window_(window), err_(err), processStart_(processStart) {}

  // A frame with the 3D view has been shown.
  void ViewPainted() {
    const Clock::time_point now = Clock::now();
    if (frames_ > 0) {
      stats_.AddFrame(std::chrono::duration<double, std::milli>(now - last_).count());
    } else {
      first_ = now;
      startupMs_ = std::chrono::duration<double, std::milli>(now - processStart_).count();
    }
    last_ = now;
    if (peakAfterMinuteKiB_ < 0 && now - first_ >= std::chrono::seconds(60))
      peakAfterMinuteKiB_ = PeakResidentKiB();
    ++frames_;
    if (options_.screenshotFile && frames_ + 1 == options_.frames) ArmScreenshot();
    if (options_.autopilotSeconds &&
        std::chrono::duration<double>(now - first_).count() >= *options_.autopilotSeconds)
      window_.Terminate();
  }

  // Rendering has just been switched on: the next painted frame is the first.
  void Started() {
    if (options_.screenshotFile && options_.frames == 1) ArmScreenshot();
  }
  bool Failed() const { return failed_; }
  const FrameStatistics& Statistics() const { return stats_; }
  double StartupMs() const { return startupMs_; }
  int64_t PeakAfterMinuteKiB() const { return peakAfterMinuteKiB_; }

private:
  // The picture is read back while the frame is painted, before it is shown.
  void ArmScreenshot() {
    window_.RequestScreenshot(*options_.screenshotFile, [this](bool ok, const std::string& m) {
      if (!ok) {
        err_ << "nesoria: " << m << "\n";
        failed_ = true;
      }
      window_.Terminate();
    });
  }

  const Options& options_;
  AppWindow& window_;
  std::ostream& err_;
  int64_t frames_ = 0;
  Clock::time_point processStart_;
  Clock::time_point first_{}, last_{};
  double startupMs_ = 0;
  int64_t peakAfterMinuteKiB_ = -1;
  FrameStatistics stats_;
  bool failed_ = false;
};

// What the flight leaves behind, read before the landscape is freed: a land tile's
// materials must have gone with it, and no texture may outlive its material.
void CountWhatIsHeld(MainWindow& mainWindow, AutopilotFigures& f) {
  const MaterialLibrary& library = mainWindow.MaterialLibrary1();
  const int32_t tileSize = mainWindow.TerrainRenderer1().TileSize();
  f.materialEntries = library.Count();
  f.expectedMaterialEntries = 2;  // "DefaultTexture" and "Sea"
  if (const NesoriaLandscape* land = mainWindow.Nesoria()) {
    f.landTiles = int64_t(land->LandTiles().size());
    for (const auto& tile : land->LandTiles()) {
      const int64_t perSide = tileSize > 0 ? tile->Size() / tileSize : 0;
      f.expectedMaterialEntries += perSide * perSide;
    }
  }
  f.glTextures = MaterialLibrary::LiveTextureCount();
  f.materialTextures = library.UploadedTextureCount();
}

int Run(const Options& options, std::ostream& out, std::ostream& err,
        Clock::time_point processStart) {
  MainWindowEnvironment env;
  // Before any window: a bad image ends the run at once, without touching the display.
  env.loadImage = ImagesReadAhead(LoadJPGtexture);
  MainThreadQueue queue([] { glfwPostEmptyEvent(); });
  AppWindow window;
  if (options.autopilotSeconds)  // Shift and the up arrow held all the time
    env.isKeyDown = [](VirtualKeyCode vk) {
      const bool real = IsKeyDown(vk);
      return vk == VK_SHIFT || vk == VK_UP || real;
    };
  MainWindow mainWindow(window, queue, std::move(env));
  window.Attach(&mainWindow);
  RunGoal goal(options, window, err, processStart);
  window.SetOnViewPainted([&goal] { goal.ViewPainted(); });

  mainWindow.FormCreate();  // the window is still hidden: an error here ends the run unseen
  mainWindow.SetWorldSeed(options.worldSeed);
  if (options.start) mainWindow.MoveCameraTo(options.start->first, options.start->second);

  // Generation yields here. The pump must not change the land being generated: it keeps the
  // random generator's state, and it never runs a frame (frames come only from the loop).
  Clock::time_point lastPumpPaint{};
  PumpGuard pumpGuard;
  LandTileHold hold(options.holdLandTile, mainWindow, window, out, err);  // tests only
  SetMessagePump(hold.Wrap(KeepingRandomState([&] {
    glfwPollEvents();
    const Clock::time_point now = Clock::now();
    mainWindow.PollTimer1(now);
    // While a ring is made the window shows its progress (the view stays on for new settings).
    if (window.Damaged() || ((!mainWindow.Rendering() || mainWindow.MakingRing()) &&
                             now - lastPumpPaint >= cPumpRepaintPeriod)) {
      window.Paint();
      lastPumpPaint = now;
    }
  })),
                 cPumpInterval);

  window.Show();
  glfwPollEvents();
  window.Paint();
  mainWindow.FormActivate();  // the first activation: the first ring of land tiles
  if (options.turnDegrees != 0) mainWindow.Camera1().Turn(float(options.turnDegrees));
  goal.Started();

  while (!window.Terminated() && !window.CloseRequested()) {
    const double wait =
        std::chrono::duration<double>(mainWindow.Timer1Due() - Clock::now()).count();
    glfwWaitEventsTimeout(std::clamp(wait, 0.001, 0.5));
    queue.ServePending();  // a frame, when the frame-loop timer has handed one over
    mainWindow.PollTimer1(Clock::now());
    if (window.Damaged() && !window.Terminated()) window.Paint();
  }

  AutopilotFigures figures;
  if (options.autopilotSeconds) CountWhatIsHeld(mainWindow, figures);

  mainWindow.FormClose();
  SetMessagePump({});
  window.Context().MakeCurrent();
  mainWindow.DestroyHandles();
  mainWindow.FormDestroy();

  if (goal.Failed()) return 1;
  if (options.autopilotSeconds) {
    figures.landTilesGenerated = mainWindow.LandTilesGenerated();
    figures.peakResidentKiB = PeakResidentKiB();
    figures.peakResidentAfterMinuteKiB = goal.PeakAfterMinuteKiB();
    figures.startupMs = goal.StartupMs();
    out << FormatAutopilotReport(goal.Statistics(), figures) << std::endl;
  }
  return 0;
}

}  // namespace

int RunApplication(const Options& options, std::ostream& out, std::ostream& err,
                   std::chrono::steady_clock::time_point processStart) {
  try {
    return Run(options, out, err, processStart);
  } catch (const std::exception& e) {
    err << "nesoria: " << e.what() << std::endl;
    return 1;
  }
}

}  // namespace nesoria
