// The program's run: images, window, world, message pump, frame loop, and teardown in order.
#include "app/run/application.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <GLFW/glfw3.h>

#include "app/film/film_maker.h"
#include "app/film/flight_desk.h"
#include "app/keys/key_table.h"
#include "app/overlays/overlays.h"
#include "app/places/bookmarks.h"
#include "app/places/place_keys.h"
#include "app/run/detail_control.h"
#include "app/run/frame_loop.h"
#include "app/run/output_folder.h"
#include "app/run/run_goal.h"
#include "app/run/writable_check.h"
#include "app/timing/frame_pacer.h"
#include "app/timing/frame_times.h"
#include "app/timing/main_thread_queue.h"
#include "app/window/desktop_window.h"
#include "app/window/screenshots.h"
#include "app/world/export_key.h"
#include "app/world/window_pump.h"
#include "app/world/world.h"
#include "archipelago/flight_path.h"
#include "archipelago/place_code.h"
#include "platform/base/scope_exit.h"
#include "platform/image/image_file.h"
#include "platform/image/jpeg.h"
#include "platform/jobs/message_pump.h"
#include "platform/media/video_encoder.h"
#include "platform/scene/camera.h"
#include "tile_export/progress_bar.h"
#include "tile_export/region_export.h"

namespace nesoria {

namespace {

// The pump does its real work at most this often; yields in between only count.
constexpr auto cPumpInterval = std::chrono::milliseconds(10);
// A film's picture when --size does not give one.
constexpr int cFilmWidth = 1280, cFilmHeight = 720;

// Ctrl-C while a film is made, or the end of the session (SIGHUP) or a request to end
// (SIGTERM, as `kill` or a shutdown sends): the film ends after the frame in hand, with the
// frames so far, and no half-made file is left behind.
std::atomic<bool> gInterrupted{false};
extern "C" void OnInterrupt(int) { gInterrupted = true; }

// While it lives, the signals that stop a film set gInterrupted instead of ending the
// process; they are put back as they were afterwards. A hang-up ignored from the start
// (nohup) stays ignored.
class FilmInterrupts {
public:
  FilmInterrupts() {
    gInterrupted = false;
    for (size_t i = 0; i < std::size(cSignals); ++i) {
      struct sigaction action {};
      action.sa_handler = OnInterrupt;
      sigemptyset(&action.sa_mask);
      sigaction(cSignals[i], nullptr, &previous_[i]);
      if (cSignals[i] == SIGHUP && previous_[i].sa_handler == SIG_IGN) continue;
      sigaction(cSignals[i], &action, nullptr);
    }
  }
  ~FilmInterrupts() {
    for (size_t i = 0; i < std::size(cSignals); ++i)
      sigaction(cSignals[i], &previous_[i], nullptr);
  }
  FilmInterrupts(const FilmInterrupts&) = delete;
  FilmInterrupts& operator=(const FilmInterrupts&) = delete;

private:
  static constexpr int cSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction previous_[std::size(cSignals)]{};
};

// The world, the start and the camera's path that the options ask for, read before any
// window opens: a bad code or flight file ends the run at once.
struct Plan {
  std::optional<FlightPath> replay;
  std::optional<Place> start;
};

Plan PlanRun(const Options& options, const WorldSettings& defaults) {
  Plan plan;
  if (options.place) plan.start = DecodePlace(*options.place, defaults);
  if (options.replayFile) {
    plan.replay = ReadFlightPath(*options.replayFile);
    const CameraPose first = SampleFlightPath(*plan.replay, 0);
    Place start;
    start.settings = defaults;
    if (!plan.replay->place.empty()) {
      try {
        start = DecodePlace(plan.replay->place, defaults);
      } catch (const PlaceCodeError& e) {
        throw FlightPathError(*options.replayFile + ": " + e.what());
      }
    }
    // The first ring around the flight's first key.
    start.x = first.position.x / cFrameScale;
    start.z = first.position.z / cFrameScale;
    plan.start = start;
  }
  return plan;
}

// The code of the place on show, as --screenshot and --autopilot print it.
void PrintPlace(World& world, const WorldSettings& defaults, std::ostream& out) {
  if (world.Activated() && world.Landscape())
    out << "place: " << EncodePlace(world.CurrentPlace(), defaults) << std::endl;
}

// --video and --replay --at: the flight filmed offline (see app/film/film_maker.h).
int MakeFilm(const Options& options, const Plan& plan, World& world, DesktopWindow& window,
             std::ostream& out, std::ostream& err) {
  const FilmMaker::Director director = [&](double seconds, double step) {
    if (plan.replay) {
      SetCameraPose(world.Camera(), SampleFlightPath(*plan.replay, seconds), cFrameScale);
      world.FollowOrigin();
    } else if (step > 0) {
      // The straight flight of --autopilot: the keys it holds, for one frame's time; the
      // height above the ground again once the islands there are made.
      world.Flight().ProcessKeyboard(step);
      world.MakeTilesInReach();
      world.Flight().ProcessKeyboard(0);
    }
  };
  FilmMaker maker(world, director);
  // No frame of the window while filming: whatever the window drew could leave the renderer
  // in another state than the film's own frames do. Events are still taken in (Escape, the
  // close button), between frames and while islands are made.
  SetMessagePump(KeepingRandomState([] { glfwPollEvents(); }), cPumpInterval);
  const int width = options.width.value_or(cFilmWidth);
  const int height = options.height.value_or(cFilmHeight);
  window.Context().MakeCurrent();

  if (options.atSeconds) {
    SavePng(*options.screenshotFile, maker.Frame(*options.atSeconds, 0, width, height));
    return 0;
  }

  // Before the video's temporary file exists: from here on a signal only ends the film.
  const FilmInterrupts interrupts;
  VideoEncoder video(*options.videoFile,
                     {.width = width, .height = height, .fps = options.fps, .crf = options.crf});
  const double seconds = plan.replay ? plan.replay->Duration() : *options.autopilotSeconds;
  const int64_t frames = std::max<int64_t>(1, std::llround(seconds * options.fps));
  ProgressBar progress(stderr, isatty(STDERR_FILENO) != 0, "frames");
  const int64_t done = maker.Film(
      video, frames, progress, [] { glfwPollEvents(); },
      [&] {
        return gInterrupted || window.Terminated() || window.CloseRequested() ||
               IsKeyDown(VK_ESCAPE);
      });
  if (done == 0) {
    video.Abandon();
    err << "nesoria: stopped before the first frame: no video written" << std::endl;
    return 1;
  }
  video.Finish();
  if (done < frames) {
    err << "nesoria: stopped after " << done << " of " << frames
        << " frames: " << *options.videoFile << " holds the frames made" << std::endl;
    return 1;
  }
  out << "video: " << *options.videoFile << " (" << done << " frames, " << video.Width() << "x"
      << video.Height() << ", " << options.fps << " fps)" << std::endl;
  return 0;
}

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
  // The recording is written when the run ends: a name that cannot take it is refused now,
  // not after the whole flight.
  if (options.recordFile) CheckWritable(*options.recordFile);
  WorldEnvironment env;
  // Before any window: a bad image ends the run at once, without touching the display. Its
  // error says where the images are looked for, and how the program finds them.
  const std::optional<std::filesystem::path> imagesDir =
      options.imagesDir ? std::optional<std::filesystem::path>(*options.imagesDir) : std::nullopt;
  try {
    env.loadImage = ImagesReadAhead([imagesDir](const std::string& name) {
      return LoadJPGtexture(imagesDir ? (*imagesDir / name).string() : name);
    });
  } catch (const ImageError& e) {
    std::error_code ec;
    if (imagesDir) {
      const std::filesystem::path folder = std::filesystem::absolute(*imagesDir, ec);
      throw ImageError(std::string(e.what()) +
                       " (the seven images are read from the folder --images names, " +
                       (ec ? imagesDir->string() : folder.lexically_normal().string()) + ")");
    }
    const std::filesystem::path here = std::filesystem::current_path(ec);
    throw ImageError(std::string(e.what()) + " (the seven images are read from the working " +
                     "directory, " + (ec ? std::string(".") : here.string()) +
                     ", or from the folder --images DIR names; `make run` starts the program " +
                     "where the build paints them)");
  }
  env.landTileWorkers = options.synchronous ? 0 : options.workers.value_or(cLandTileWorkers);
  MainThreadQueue queue([] { glfwPostEmptyEvent(); });
  const WorldSettings defaults = World::DefaultSettings();
  const Plan plan = PlanRun(options, defaults);
  const bool film = options.videoFile || options.atSeconds;
  // Measurements run unpaced; a user's window swaps with vertical sync and is paced.
  const bool interactive = !options.autopilotSeconds && !options.screenshotFile && !film;
  const bool paced = interactive && !options.noVsync;
  // A film's --size is its picture's; its window keeps the usual size.
  DesktopWindow window({.width = film ? DesktopWindow::cClientWidth
                                      : options.width.value_or(DesktopWindow::cClientWidth),
                        .height = film ? DesktopWindow::cClientHeight
                                       : options.height.value_or(DesktopWindow::cClientHeight),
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
  ExportKey exportKey(world, outputFolder);
  window.Attach(&world, &overlays, &screenshots);
  FramePacer pacer(window.RefreshRate(), paced);
  FrameLoop loop(world, window, overlays, screenshots, queue, pacer);
  RunGoal goal(
      options, screenshots, [&window] { window.Terminate(); }, err, processStart);
  // The frame's budget is the display's refresh period (60 Hz when it does not tell).
  const double refreshHz = window.RefreshRate() > 0 ? window.RefreshRate() : 60;
  // A film's frames are made at the full detail unless --detail says otherwise: a video is the
  // same however slow the machine.
  DetailControl detail(world, film && !options.pinnedDetail ? Detail{} : options.pinnedDetail,
                       options.pinnedRenderScale, 1000 / refreshHz);
  loop.SetScreenshotRenderScale(options.pinnedRenderScale.value_or(1));
  overlays.SetFrameTimes(&frameTimes, 1000 / refreshHz);
  loop.SetOnFrameDone([&](const FrameReport& frame) {
    const std::chrono::duration<double> since = std::chrono::steady_clock::now() - processStart;
    frameTimes.Add(since.count(), frame, world.CurrentDetail());
    detail.FrameDone(frame);
  });

  // Places and flights: C, V, B and R, the panel's place section, the bar's marker.
  const auto notify = [&overlays](const std::string& text, bool failed) {
    overlays.Notices().Show(text, failed ? 15.0 : 8.0);
    if (failed) std::cerr << "nesoria: " << text << std::endl;
  };
  Bookmarks bookmarks;
  PlaceKeys places(world, bookmarks, defaults,
                   {.setClipboard =
                        [&window](const std::string& text) {
                          glfwSetClipboardString(window.Window(), text.c_str());
                        },
                    .getClipboard =
                        [&window] {
                          const char* text = glfwGetClipboardString(window.Window());
                          return std::string(text ? text : "");
                        },
                    .notify = notify});
  FlightDesk flights(
      world, notify, [&places] { return places.CurrentCode(); },
      [&window] {
        const int h = window.FramebufferHeight() - window.BarPixels();
        return h > 0 ? double(window.FramebufferWidth()) / h : 4.0 / 3.0;
      });
  overlays.Panel().SetPlaces(&places);
  world.SetOnWorldEdge([&notify] {
    notify("The edge of the world: the flight goes no farther than " +
               std::to_string(int64_t(cWorldEdge)) + " units out on either axis",
           false);
  });
  // The keys of the world, its flight, the places and the flights; the window and the
  // overlays bind their own. A key left without its handler is a fault of this wiring.
  KeyBindings& keys = window.Keys();
  keys.Bind(GLFW_KEY_L, [&world] { world.Flight().LevelView(); });
  keys.Bind(GLFW_KEY_W, [&world] { world.SetWireframe(!world.Wireframe()); });
  keys.Bind(GLFW_KEY_E, [&exportKey, &notify] {
    const ExportKey::Note note = exportKey.Export();
    notify(note.text, note.failed);
  });
  keys.Bind(GLFW_KEY_C, [&places] { places.CopyCode(); });
  keys.Bind(GLFW_KEY_V, [&places] { places.PasteCode(); });
  keys.Bind(GLFW_KEY_B, [&places] { places.SaveBookmark(); });
  keys.Bind(GLFW_KEY_R, [&flights, &overlays] {
    flights.ToggleRecording();
    overlays.SetRecording(flights.Recording());
  });
  overlays.BindKeys(keys);
  if (const std::vector<const KeyEntry*> unbound = keys.Unbound(); !unbound.empty())
    throw std::logic_error(std::string("no handler for the key ") + unbound.front()->input);
  loop.SetOnFlown([&flights] { flights.FrameFlown(); });
  if (interactive) {
    const std::string problem = bookmarks.Load();
    if (!problem.empty()) notify(problem, true);
  }

  world.Create();  // the window is still hidden: an error here ends the run unseen
  if (plan.start) {
    world.GoToPlace(*plan.start);
  } else {
    world.SetWorldSeed(options.worldSeed);
    if (options.start) world.MoveCameraTo(options.start->first, options.start->second);
  }
  world.Flight().SetKeepHorizonLevel(options.keepHorizonLevel);
  world.SetHorizonAtStart(options.horizon);
  // Two runs from one place show the same first frame: the sea's motion counts from it.
  std::optional<std::chrono::steady_clock::time_point> firstFrame;
  if (plan.start && !film)
    world.SetSeaClock([&firstFrame] {
      return firstFrame ? uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - *firstFrame)
                                       .count())
                        : 0u;
    });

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

  if (film) {
    const int status = world.Rendering() ? MakeFilm(options, plan, world, window, out, err)
                                         : 1;  // closed before the first ring was made
    if (status == 0 && (options.atSeconds || options.autopilotSeconds))
      PrintPlace(world, defaults, out);
    world.Close();
    SetMessagePump({});
    window.Context().MakeCurrent();
    world.DestroyHandles();
    world.Destroy();
    return status;
  }

  if (plan.replay) flights.Replay(*plan.replay);
  if (options.recordFile) flights.RecordRunInto(*options.recordFile);
  loop.SetOnViewPainted([&goal, &firstFrame] {
    if (!firstFrame) firstFrame = std::chrono::steady_clock::now();
    goal.ViewPainted();
  });
  goal.Started();

  loop.Run();

  // The place of the last frame, printed after everything else the run prints.
  std::ostringstream lastPlace;
  if (options.screenshotFile || options.autopilotSeconds) PrintPlace(world, defaults, lastPlace);

  AutopilotFigures figures;
  if (options.autopilotSeconds) CountWhatIsHeld(world, figures);

  world.Close();
  SetMessagePump({});
  window.Context().MakeCurrent();
  world.DestroyHandles();
  world.Destroy();

  frameTimes.Save();
  // The recording holds its own keys: written once everything else is down.
  if (options.recordFile) flights.SaveRun();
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
  out << lastPlace.str() << std::flush;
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
