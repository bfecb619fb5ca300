// The measurement harness: --screenshot's picture and --autopilot's timed flight, watched.
#include "app/run/run_goal.h"

#include <chrono>
#include <ostream>

#include "app/flight/position_text.h"
#include "app/window/screenshots.h"
#include "app/world/world.h"
#include "platform/gl/material_library.h"
#include "random_landscape/far_field.h"
#include "random_landscape/far_field_view.h"
#include "random_landscape/nesoria_landscape.h"

namespace nesoria {

RunGoal::RunGoal(const Options& options, Screenshots& screenshots, std::function<void()> terminate,
                 std::ostream& err, Clock::time_point processStart)
    : options_(options),
      screenshots_(screenshots),
      terminate_(std::move(terminate)),
      err_(err),
      processStart_(processStart) {}

// ViewPainted arms the screenshot one frame ahead, but no frame comes before the first, so a
// picture of frame 1 is requested here.
void RunGoal::Started() {
  if (options_.screenshotFile && options_.frames == 1) ArmScreenshot();
}

// A frame's time is the interval between two calls. The first call sets the starting point and the
// startup time, so n calls record n - 1 frames.
void RunGoal::ViewPainted() {
  const Clock::time_point now = Clock::now();
  const int64_t faults = ThreadMinorFaults();
  if (frames_ > 0) {
    stats_.AddFrame(std::chrono::duration<double, std::milli>(now - last_).count(),
                    faults >= 0 && lastFaults_ >= 0 ? faults - lastFaults_ : 0);
  } else {
    first_ = now;
    startupMs_ = std::chrono::duration<double, std::milli>(now - processStart_).count();
  }
  last_ = now;
  lastFaults_ = faults;
  // Taken once, at the first frame a minute or more after the first one; a result of -1 is tried
  // again on the next frame.
  if (peakAfterMinuteKiB_ < 0 && now - first_ >= std::chrono::seconds(60))
    peakAfterMinuteKiB_ = PeakResidentKiB();
  ++frames_;
  // With --frames 5 the request is made after the fourth frame, ready for the fifth.
  if (options_.screenshotFile && frames_ + 1 == options_.frames) ArmScreenshot();
  if (options_.autopilotSeconds &&
      std::chrono::duration<double>(now - first_).count() >= *options_.autopilotSeconds)
    terminate_();
}

// The callback uses this object, so it must live until the request is answered. Success and
// failure both end the run; failure also prints the message and sets failed_.
void RunGoal::ArmScreenshot() {
  screenshots_.Request(*options_.screenshotFile, [this](bool ok, const std::string& message) {
    if (!ok) {
      err_ << "nesoria: " << message << "\n";
      failed_ = true;
    }
    screenshotSaved_ = ok;
    terminate_();
  });
}

void CountWhatIsHeld(World& world, AutopilotFigures& f) {
  // A tile half adopted holds textures that no library material holds yet: it joins first.
  if (NesoriaLandscape* land = world.Landscape(); land && land->Adopting())
    land->AdoptLandTile(std::chrono::nanoseconds::max());
  const MaterialLibrary& library = world.Materials();
  const int32_t tileSize = world.Renderer().TileSize();
  f.materialEntries = library.Count();
  f.expectedMaterialEntries = 2;  // "DefaultTexture" and "Sea"
  if (const NesoriaLandscape* land = world.Landscape()) {
    f.landTiles = int64_t(land->LandTiles().size());
    for (const auto& tile : land->LandTiles()) {
      // A tile of size 1024 with a renderer tile size of 256 has 4 squares a side and adds 16
      // entries. A tile size of 0 adds none instead of dividing by zero.
      const int64_t perSide = tileSize > 0 ? tile->Size() / tileSize : 0;
      f.expectedMaterialEntries += perSide * perSide;
    }
  }
  f.glTextures = MaterialLibrary::LiveTextureCount();
  f.materialTextures = library.UploadedTextureCount();
  f.cameraPosition = FormatCameraPosition(world.Camera().FramePosition());
  if (const FarField* far = world.Far()) {
    f.farTiles = int64_t(far->Tiles().size());
    // Rounds up to whole KiB: 1025 bytes count as 2, 0 bytes as 0.
    f.farKiB = int64_t((far->Bytes() + 1023) / 1024);
    f.farPeakKiB = int64_t((far->PeakBytes() + 1023) / 1024);
  }
  if (const FarFieldView* view = world.FarView()) {
    f.farAtlases = view->Atlases();
    // The total is rounded once, not each atlas.
    f.farAtlasKiB = int64_t((size_t(f.farAtlases) * FarFieldView::AtlasBytes() + 1023) / 1024);
    // Must follow the assignment of glTextures above, which would overwrite the sum.
    f.glTextures += f.farAtlases;
  }
}

}  // namespace nesoria
