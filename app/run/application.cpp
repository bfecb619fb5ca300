#include "app/run/application.h"

#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <ostream>

#include <GLFW/glfw3.h>

#include "app/overlays/overlays.h"
#include "app/run/detail_control.h"
#include "app/run/frame_loop.h"
#include "app/run/frame_times.h"
#include "app/run/output_folder.h"
#include "app/run/run_goal.h"
#include "app/timing/frame_pacer.h"
#include "app/timing/main_thread_queue.h"
#include "app/window/desktop_window.h"
#include "app/window/screenshots.h"
#include "app/world/world.h"
#include "platform/jpeg.h"
#include "platform/message_pump.h"
#include "platform/scope_exit.h"
#include "random_landscape/texture_synthesis.h"
#include "tile_export/region_export.h"

namespace nesoria {

namespace {

// The pump does its real work at most this often; yields in between only count.
constexpr auto cPumpInterval = std::chrono::milliseconds(10);

int Run(const Options& options, std::ostream& out, std::ostream& err,
        std::chrono::steady_clock::time_point processStart, const RunHooks& hooks) {
  // The software rasterizer allocates and frees buffers of some hundred kilobytes with every
  // draw; handed back to the system at once, they came back as fresh pages, a few hundred
  // page faults every frame. Kept, they are reused; land tiles reuse theirs the same way.
  KeepFreedMemoryForTiles();
  // A file that cannot be written is refused before anything else is done.
  FrameTimes frameTimes(options.frameTimesFile
                            ? std::optional<std::filesystem::path>(*options.frameTimesFile)
                            : std::nullopt);
  WorldEnvironment env;
  // Before any window: a bad image ends the run at once, without touching the display. Its
  // error says where the images are looked for, and how the program finds them.
  try {
    env.loadImage = ImagesReadAhead(LoadJPGtexture);
  } catch (const ImageError& e) {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    throw ImageError(std::string(e.what()) + " (the seven images are read from the working " +
                     "directory, " + (ec ? std::string(".") : here.string()) +
                     "; `make run` starts the program where the build paints them)");
  }
  MainThreadQueue queue([] { glfwPostEmptyEvent(); });
  // Measurements run unpaced; a user's window swaps with vertical sync and is paced.
  const bool interactive = !options.autopilotSeconds && !options.screenshotFile;
  const bool paced = interactive && !options.noVsync;
  DesktopWindow window({.width = options.width.value_or(DesktopWindow::cClientWidth),
                        .height = options.height.value_or(DesktopWindow::cClientHeight),
                        .fullScreen = options.fullScreen,
                        .vsync = paced});
  // After the window's own callbacks, which ImGui's backend chains to.
  Overlays overlays(window.Window());
  const std::filesystem::path outputFolder = OutputFolder(options.outputDir, std::getenv);
  Screenshots screenshots(outputFolder);
  if (options.autopilotSeconds)  // Shift and the up arrow held all the time
    env.isKeyDown = [](VirtualKeyCode vk) {
      const bool real = IsKeyDown(vk);
      return vk == VK_SHIFT || vk == VK_UP || real;
    };
  World world(window, queue, std::move(env));
  world.SetExportFolder(outputFolder);
  window.Attach(&world, &overlays, &screenshots);
  FramePacer pacer(window.RefreshRate(), paced);
  FrameLoop loop(world, window, overlays, screenshots, queue, pacer);
  RunGoal goal(
      options, screenshots, [&window] { window.Terminate(); }, err, processStart);
  loop.SetOnViewPainted([&goal] { goal.ViewPainted(); });
  // The frame's budget is the display's refresh period (60 Hz when it does not tell).
  const double refreshHz = window.RefreshRate() > 0 ? window.RefreshRate() : 60;
  DetailControl detail(world, options.pinnedDetail, 1000 / refreshHz);
  overlays.SetFrameTimes(&frameTimes, 1000 / refreshHz);
  loop.SetOnFrameDone([&](const FrameReport& frame) {
    const std::chrono::duration<double> since = std::chrono::steady_clock::now() - processStart;
    frameTimes.Add(since.count(), frame, world.CurrentDetail());
    detail.FrameDone(frame);
  });

  world.Create();  // the window is still hidden: an error here ends the run unseen
  world.SetWorldSeed(options.worldSeed);
  if (options.start) world.MoveCameraTo(options.start->first, options.start->second);
  world.Flight().SetKeepHorizonLevel(options.keepHorizonLevel);

  // Generation yields here, however the run ends it is uninstalled, so no yield reaches a
  // window that is gone.
  const ScopeExit uninstallPump([] { SetMessagePump({}); });
  MessagePump pump = loop.Pump();
  if (hooks.wrapPump) pump = hooks.wrapPump(std::move(pump), world, window);
  SetMessagePump(std::move(pump), cPumpInterval);

  window.Show();
  glfwPollEvents();
  loop.Paint();
  world.Activate();  // the first activation: the first ring of land tiles
  // Whole turns are left out first, so a large angle still turns the camera exactly.
  if (options.turnDegrees != 0) world.Camera().Turn(float(std::fmod(options.turnDegrees, 360.0)));
  goal.Started();

  loop.Run();

  AutopilotFigures figures;
  if (options.autopilotSeconds) CountWhatIsHeld(world, figures);

  world.Close();
  SetMessagePump({});
  window.Context().MakeCurrent();
  world.DestroyHandles();
  world.Destroy();

  frameTimes.Save();
  if (goal.Failed()) return 1;
  if (options.screenshotFile && !goal.ScreenshotSaved()) {
    err << "nesoria: no screenshot was saved: the window closed before the first land tiles "
           "were ready"
        << std::endl;
    return 1;
  }
  if (options.autopilotSeconds) {
    figures.landTilesGenerated = world.LandTilesGenerated();
    figures.peakResidentKiB = PeakResidentKiB();
    figures.peakResidentAfterMinuteKiB = goal.PeakAfterMinuteKiB();
    figures.startupMs = goal.StartupMs();
    out << FormatAutopilotReport(goal.Statistics(), figures) << std::endl;
  }
  return 0;
}

}  // namespace

int RunApplication(const Options& options, std::ostream& out, std::ostream& err,
                   std::chrono::steady_clock::time_point processStart, const RunHooks& hooks) {
  try {
    return Run(options, out, err, processStart, hooks);
  } catch (const std::exception& e) {
    err << "nesoria: " << e.what() << std::endl;
    return 1;
  }
}

}  // namespace nesoria
