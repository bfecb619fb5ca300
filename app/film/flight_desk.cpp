// The flight desk: records flights (R, --record) and flies recorded ones back (--replay).
#include "app/film/flight_desk.h"

#include <ctime>
#include <stdexcept>

#include "app/places/bookmarks.h"
#include "app/world/world.h"
#include "archipelago/archipelago_configuration.h"
#include "platform/files/atomic_file.h"
#include "platform/scene/camera.h"

namespace nesoria {

namespace {

// Ties recording and replay to the frames flown. FrameFlown lets a replay place the camera first
// and then offers that same camera to the recorder, so a replayed flight can itself be recorded.
// The R key and the whole-run recording share one recorder, and a set runFile_ reserves it for the
// run. This helper turns a clock time into plain seconds; its starting point does not matter,
// since the recorder subtracts the first key's time.
double Seconds(FlightDesk::Clock::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// "flight-YYYYMMDD-HHMMSS", local time.
std::string FlightStem() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "flight-%Y%m%d-%H%M%S", &local);
  return text;
}

}  // namespace

FlightDesk::FlightDesk(World& world, std::function<void(const std::string&, bool)> notify,
                       std::function<std::string()> placeCode, std::function<double()> aspect)
    : world_(world),
      notify_(std::move(notify)),
      placeCode_(std::move(placeCode)),
      aspect_(std::move(aspect)) {}

void FlightDesk::Replay(FlightPath path) {
  replay_ = std::move(path);
  // Cleared so that the next frame flown sets time 0: time spent between this call and that frame
  // skips none of the flight.
  replayStart_.reset();
}

void FlightDesk::RecordRunInto(std::filesystem::path file) {
  runFile_ = std::move(file);
  StartRecording();
}

void FlightDesk::StartRecording() {
  const Camera& camera = world_.Camera();
  recorder_.Start(placeCode_ ? placeCode_() : std::string(),
                  FieldOfViewOfFocalLength(camera.FocalLength()), aspect_ ? aspect_() : 4.0 / 3.0);
}

void FlightDesk::SaveRun() {
  // Without a run file there is nothing to save, so this may be called after any run.
  if (!runFile_) return;
  const std::optional<FlightPath> path = recorder_.Stop();
  if (!path)
    throw std::runtime_error("no flight recorded into " + runFile_->string() +
                             ": the run drew fewer than two frames");
  WriteFlightPath(*runFile_, *path);
}

void FlightDesk::ToggleRecording() {
  // Stopping here would end the run's recording early, so R only gives a notice.
  if (runFile_) {
    notify_("Recording the whole run into " + runFile_->string() + " (--record)", false);
    return;
  }
  if (!recorder_.Recording()) {
    StartRecording();
    notify_("Recording the flight: R stops it", false);
    return;
  }
  // The recording ends here whatever happens next: a failed save does not resume it.
  const std::optional<FlightPath> path = recorder_.Stop();
  if (!path) {
    notify_("Recording too short: nothing saved", true);
    return;
  }
  const std::filesystem::path folder = NesoriaDataDirectory() / "flights";
  try {
    // A folder that already exists is not an error, so ec is set only when it cannot be made.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw FileWriteError("cannot make the folder " + folder.string() + ": " + ec.message());
    const std::filesystem::path file = ClaimUniqueFile(folder, FlightStem(), ".json");
    if (file.empty()) throw FileWriteError("no free name for a flight in " + folder.string());
    try {
      WriteFlightPath(file, *path);
    } catch (...) {
      // Leaves no empty or half-written flight under the claimed name. Passing ec keeps a failed
      // removal from throwing in place of the write's own error.
      std::filesystem::remove(file, ec);
      throw;
    }
    notify_("Flight saved: " + file.string(), false);
  } catch (const std::exception& e) {
    notify_(std::string("Flight not saved: ") + e.what(), true);
  }
}

void FlightDesk::FrameFlown(Clock::time_point now) {
  if (replay_) {
    if (!replayStart_) replayStart_ = now;
    const double t = std::chrono::duration<double>(now - *replayStart_).count();
    // Posed before the end is checked: in a 10 s flight, a frame at 10.02 s is still placed by the
    // replay, and the next one is free.
    SetCameraPose(world_.Camera(), SampleFlightPath(*replay_, t), cFrameScale);
    world_.FollowOrigin();  // the renderer draws with the camera's origin
    // Over: the keys fly on from the last pose.
    if (t >= replay_->Duration()) replay_.reset();
  }
  // Called on every frame; the recorder ignores it while not recording.
  recorder_.AddKey(Seconds(now), world_.Camera(), cFrameScale);
}

}  // namespace nesoria
