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

// The seven images, read before any window opens: a bad one ends the run at once, without
// touching the display. Its error says where the images are looked for, and how the program
// finds them.
std::function<Bitmap24(const std::string&)> ReadImagesAhead(const Options& options) {
  const std::optional<std::filesystem::path> imagesDir =
      options.imagesDir ? std::optional<std::filesystem::path>(*options.imagesDir) : std::nullopt;
  try {
    return ImagesReadAhead([imagesDir](const std::string& name) {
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
}

// The world's outside: its images, its land tile workers, and for --autopilot the keys it holds.
WorldEnvironment EnvironmentOf(const Options& options) {
  WorldEnvironment env;
  env.loadImage = ReadImagesAhead(options);
  env.landTileWorkers = options.synchronous ? 0 : options.workers.value_or(cLandTileWorkers);
  if (options.autopilotSeconds)  // Shift and the up arrow held all the time
    env.isKeyDown = [](VirtualKeyCode vk) {
      const bool real = IsKeyDown(vk);
      return vk == VK_SHIFT || vk == VK_UP || real;
    };
  return env;
}

// The record of the frames, and a check of the recording's file: a file that cannot be written
// is refused before anything else is done. The recording is written when the run ends, so a
// name that cannot take it is refused now, not after the whole flight.
FrameTimes OpenFrameTimes(const Options& options) {
  FrameTimes frameTimes(options.frameTimesFile
                            ? std::optional<std::filesystem::path>(*options.frameTimesFile)
                            : std::nullopt);
  if (options.recordFile) CheckWritable(*options.recordFile);
  return frameTimes;
}

// What kind of run the options ask for.
struct Mode {
  bool film = false;         // --video or --replay --at: filmed offline
  bool interactive = false;  // a user's window (no measurement, no film)
  bool paced = false;        // swapped with vertical sync and paced
};

Mode ModeOf(const Options& options) {
  Mode m;
  m.film = options.videoFile || options.atSeconds;
  // Measurements run unpaced; a user's window swaps with vertical sync and is paced.
  m.interactive = !options.autopilotSeconds && !options.screenshotFile && !m.film;
  m.paced = m.interactive && !options.noVsync;
  return m;
}

DesktopWindowOptions WindowOptionsOf(const Options& options, const Mode& mode) {
  // A film's --size is its picture's; its window keeps the usual size.
  return {.width = mode.film ? DesktopWindow::cClientWidth
                             : options.width.value_or(DesktopWindow::cClientWidth),
          .height = mode.film ? DesktopWindow::cClientHeight
                              : options.height.value_or(DesktopWindow::cClientHeight),
          .fullScreen = options.fullScreen,
          .vsync = mode.paced};
}

// The run's parts, made in the order they need each other and taken down in reverse. Making
// them refuses, before any window opens, a file that cannot be written, an image that cannot
// be read, and a place code or a flight file that cannot be read. Each step of the start-up
// is one method, called by Run in order.
class Program {
public:
  Program(const Options& options, std::ostream& out, std::ostream& err,
          std::chrono::steady_clock::time_point processStart)
      : options_(options),
        out_(out),
        err_(err),
        processStart_(processStart),
        frameTimes_(OpenFrameTimes(options)),
        env_(EnvironmentOf(options)),
        queue_([] { glfwPostEmptyEvent(); }),
        defaults_(World::DefaultSettings()),
        plan_(PlanRun(options, defaults_)),
        mode_(ModeOf(options)),
        window_(WindowOptionsOf(options, mode_)),
        // After the window's own callbacks, which ImGui's backend chains to.
        overlays_(window_.Window()),
        outputFolder_(OutputFolder(options.outputDir, std::getenv)),
        screenshots_(outputFolder_),
        world_(window_, queue_, std::move(env_)),
        exportKey_(world_, outputFolder_),
        pacer_(window_.RefreshRate(), mode_.paced),
        loop_(world_, window_, overlays_, screenshots_, queue_, pacer_),
        goal_(
            options, screenshots_, [this] { window_.Terminate(); }, err, processStart),
        // A film's frames are made at the full detail unless --detail says otherwise: a video
        // is the same however slow the machine.
        detail_(world_, mode_.film && !options.pinnedDetail ? Detail{} : options.pinnedDetail,
                options.pinnedRenderScale, BudgetMs()),
        places_(world_, bookmarks_, defaults_,
                {.setClipboard =
                     [this](const std::string& text) {
                       glfwSetClipboardString(window_.Window(), text.c_str());
                     },
                 .getClipboard =
                     [this] {
                       const char* text = glfwGetClipboardString(window_.Window());
                       return std::string(text ? text : "");
                     },
                 .notify = Notifier()}),
        flights_(
            world_, Notifier(), [this] { return places_.CurrentCode(); },
            [this] {
              const int h = window_.FramebufferHeight() - window_.BarPixels();
              return h > 0 ? double(window_.FramebufferWidth()) / h : 4.0 / 3.0;
            }) {
    window_.Attach(&world_, &overlays_, &screenshots_);
  }

  bool Film() const { return mode_.film; }

  // Each frame's report goes to the record of frames and to the detail control; the
  // overlays' graph reads the record.
  void MeasureFrames() {
    loop_.SetScreenshotRenderScale(options_.pinnedRenderScale.value_or(1));
    overlays_.SetFrameTimes(&frameTimes_, BudgetMs());
    loop_.SetOnFrameDone([this](const FrameReport& frame) {
      const std::chrono::duration<double> since = std::chrono::steady_clock::now() - processStart_;
      frameTimes_.Add(since.count(), frame, world_.CurrentDetail());
      detail_.FrameDone(frame);
    });
  }

  // Places and flights: the panel's place section, the note at the world's edge, the
  // recorder's and the replay's frame.
  void ConnectPlacesAndFlights() {
    overlays_.Panel().SetPlaces(&places_);
    world_.SetOnWorldEdge([this] {
      Notify("The edge of the world: the flight goes no farther than " +
                 std::to_string(int64_t(cWorldEdge)) + " units out on either axis",
             false);
    });
    loop_.SetOnFlown([this] { flights_.FrameFlown(); });
  }

  // The keys of the world, its flight, the places and the flights; the window and the
  // overlays bind their own. A key left without its handler is a fault of this wiring.
  void BindKeys() {
    KeyBindings& keys = window_.Keys();
    keys.Bind(GLFW_KEY_L, [this] { world_.Flight().LevelView(); });
    keys.Bind(GLFW_KEY_W, [this] { world_.SetWireframe(!world_.Wireframe()); });
    keys.Bind(GLFW_KEY_E, [this] {
      const ExportKey::Note note = exportKey_.Export();
      Notify(note.text, note.failed);
    });
    keys.Bind(GLFW_KEY_C, [this] { places_.CopyCode(); });
    keys.Bind(GLFW_KEY_V, [this] { places_.PasteCode(); });
    keys.Bind(GLFW_KEY_B, [this] { places_.SaveBookmark(); });
    keys.Bind(GLFW_KEY_R, [this] {
      flights_.ToggleRecording();
      overlays_.SetRecording(flights_.Recording());
    });
    overlays_.BindKeys(keys);
    if (const std::vector<const KeyEntry*> unbound = keys.Unbound(); !unbound.empty())
      throw std::logic_error(std::string("no handler for the key ") + unbound.front()->input);
  }

  // A user's window shows the bookmarks saved before; one that cannot be read is a notice.
  void LoadBookmarks() {
    if (!mode_.interactive) return;
    const std::string problem = bookmarks_.Load();
    if (!problem.empty()) Notify(problem, true);
  }

  // The world created (the window is still hidden: an error here ends the run unseen) and
  // told where its first ring goes, in which world, and how it flies.
  void CreateWorld() {
    world_.Create();
    if (plan_.start) {
      world_.GoToPlace(*plan_.start);
    } else {
      world_.SetWorldSeed(options_.worldSeed);
      if (options_.start) world_.MoveCameraTo(options_.start->first, options_.start->second);
    }
    world_.Flight().SetKeepHorizonLevel(options_.keepHorizonLevel);
    world_.SetHorizonAtStart(options_.horizon);
    // Two runs from one place show the same first frame: the sea's motion counts from it.
    if (plan_.start && !mode_.film)
      world_.SetSeaClock([this] {
        return firstFrame_ ? uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - *firstFrame_)
                                          .count())
                           : 0u;
      });
  }

  // What generation's yields do from now on (a test build may wrap it).
  void InstallPump(const RunHooks& hooks) {
    MessagePump pump = loop_.Pump();
    if (hooks.wrapPump) pump = hooks.wrapPump(std::move(pump), world_, window_);
    SetMessagePump(std::move(pump), cPumpInterval);
  }

  // The window shown with its waiting message, the first ring of land tiles made, and the
  // camera turned as --turn asks.
  void ShowFirstRing() {
    window_.Show();
    glfwPollEvents();
    loop_.Paint();
    world_.Activate();  // the first activation: the first ring of land tiles
    // Whole turns are left out first, so a large angle still turns the camera exactly.
    if (options_.turnDegrees != 0)
      world_.Camera().Turn(float(std::fmod(options_.turnDegrees, 360.0)));
  }

  // --video or --replay --at: the film made, the place printed, everything taken down.
  int MakeTheFilm() {
    const int status = world_.Rendering() ? MakeFilm(options_, plan_, world_, window_, out_, err_)
                                          : 1;  // closed before the first ring was made
    if (status == 0 && (options_.atSeconds || options_.autopilotSeconds))
      PrintPlace(world_, defaults_, out_);
    TakeDown();
    return status;
  }

  // The frame loop until Escape, the close button or the measurement's end; then the
  // teardown, the files and the figures.
  int Fly() {
    if (plan_.replay) flights_.Replay(*plan_.replay);
    if (options_.recordFile) flights_.RecordRunInto(*options_.recordFile);
    loop_.SetOnViewPainted([this] {
      if (!firstFrame_) firstFrame_ = std::chrono::steady_clock::now();
      goal_.ViewPainted();
    });
    goal_.Started();

    loop_.Run();

    // The place of the last frame, printed after everything else the run prints.
    std::ostringstream lastPlace;
    if (options_.screenshotFile || options_.autopilotSeconds)
      PrintPlace(world_, defaults_, lastPlace);
    AutopilotFigures figures;
    if (options_.autopilotSeconds) CountWhatIsHeld(world_, figures);

    TakeDown();
    const int status = SaveAndReport(figures);
    if (status == 0) out_ << lastPlace.str() << std::flush;
    return status;
  }

private:
  // The frame's budget is the display's refresh period (60 Hz when it does not tell).
  double BudgetMs() const {
    const double refreshHz = window_.RefreshRate() > 0 ? window_.RefreshRate() : 60;
    return 1000 / refreshHz;
  }

  // A notice above the bar; a failure also on standard error.
  void Notify(const std::string& text, bool failed) {
    overlays_.Notices().Show(text, failed ? 15.0 : 8.0);
    if (failed) std::cerr << "nesoria: " << text << std::endl;
  }
  std::function<void(const std::string&, bool)> Notifier() {
    return [this](const std::string& text, bool failed) { Notify(text, failed); };
  }

  // Rendering off, no more yields, the scene's OpenGL resources given back on a current
  // context, and the landscape freed.
  void TakeDown() {
    world_.Close();
    SetMessagePump({});
    window_.Context().MakeCurrent();
    world_.DestroyHandles();
    world_.Destroy();
  }

  // The files written when the run ends, and what the measurement says: the exit status.
  int SaveAndReport(AutopilotFigures& figures) {
    frameTimes_.Save();
    // The recording holds its own keys: written once everything else is down.
    if (options_.recordFile) flights_.SaveRun();
    if (goal_.Failed()) return 1;
    if (options_.screenshotFile && !goal_.ScreenshotSaved()) {
      err_ << "nesoria: no screenshot was saved: the window closed before the first land tiles "
              "were ready"
           << std::endl;
      return 1;
    }
    if (options_.autopilotSeconds) {
      figures.landTilesGenerated = world_.LandTilesGenerated();
      figures.peakResidentKiB = PeakResidentKiB();
      figures.peakResidentAfterMinuteKiB = goal_.PeakAfterMinuteKiB();
      figures.startupMs = goal_.StartupMs();
      out_ << FormatAutopilotReport(goal_.Statistics(), figures) << std::endl;
    }
    return 0;
  }

  const Options& options_;
  std::ostream& out_;
  std::ostream& err_;
  std::chrono::steady_clock::time_point processStart_;
  FrameTimes frameTimes_;
  WorldEnvironment env_;  // handed to the world when it is made
  MainThreadQueue queue_;
  const WorldSettings defaults_;
  const Plan plan_;
  const Mode mode_;
  DesktopWindow window_;
  Overlays overlays_;
  const std::filesystem::path outputFolder_;
  Screenshots screenshots_;
  World world_;
  ExportKey exportKey_;
  FramePacer pacer_;
  FrameLoop loop_;
  RunGoal goal_;
  DetailControl detail_;
  Bookmarks bookmarks_;
  PlaceKeys places_;
  FlightDesk flights_;
  // When the first frame showed the view (the sea's clock starts there).
  std::optional<std::chrono::steady_clock::time_point> firstFrame_;
};

int Run(const Options& options, std::ostream& out, std::ostream& err,
        std::chrono::steady_clock::time_point processStart, const RunHooks& hooks) {
  // The software rasterizer allocates and frees buffers of some hundred kilobytes with every
  // draw; handed back to the system at once, they came back as fresh pages, a few hundred
  // page faults every frame. Kept, they are reused; land tiles reuse theirs the same way.
  KeepFreedMemoryForTiles();
  Program program(options, out, err, processStart);
  program.MeasureFrames();
  program.ConnectPlacesAndFlights();
  program.BindKeys();
  program.LoadBookmarks();
  program.CreateWorld();
  // Generation yields to the pump from here; however the run ends, it is uninstalled, so no
  // yield reaches a window that is gone.
  const ScopeExit uninstallPump([] { SetMessagePump({}); });
  program.InstallPump(hooks);
  program.ShowFirstRing();
  return program.Film() ? program.MakeTheFilm() : program.Fly();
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
