// The world on show: its scene, timers, land-cover painter, flight and landscape, tied together.
#include "app/world/world.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>

#include "app/flight/far_limit.h"
#include "app/flight/level_view.h"
#include "app/world/status_text.h"
#include "archipelago/archipelago_configuration.h"
#include "platform/base/assertion.h"
#include "platform/gl/gl.h"
#include "platform/image/jpeg.h"
#include "platform/jobs/clock.h"
#include "platform/jobs/message_pump.h"
#include "random_landscape/far_field.h"
#include "random_landscape/nesoria_landscape.h"
#include "random_landscape/random_generator.h"
#include "random_landscape/texture_synthesis.h"

namespace nesoria {

namespace {
constexpr uint32_t cTimer1IntervalMs = 500;
}  // namespace

std::function<Bitmap24(const std::string&)> ImagesReadAhead(
    const std::function<Bitmap24(const std::string&)>& load) {
  auto images = std::make_shared<std::map<std::string, Bitmap24>>();
  for (const char* file : cLandCoverImageFiles)
    (*images)[file] = load(file);
  return [images, load](const std::string& file) {
    const auto it = images->find(file);
    if (it == images->end()) return load(file);
    Bitmap24 image = std::move(it->second);
    images->erase(it);
    return image;
  };
}

World::World(WindowHost& host, MainThreadQueue& queue, WorldEnvironment env)
    : host_(host),
      env_(std::move(env)),
      flight_(scene_.Camera(), scene_.Renderer(),
              FlightHooks{
                  .tickCount = env_.tickCount,
                  .isKeyDown = env_.isKeyDown,
                  // Made off the frame, land tiles are ordered every frame instead.
                  .updateLandscape =
                      [this] {
                        if (!landscape_->Asynchronous()) landscape_->Update();
                      },
                  .seaLevel = [this] { return landscape_->SeaLevel(); },
                  .terminate = [this] { host_.Terminate(); },
                  .reachedEdge =
                      [this] {
                        if (onWorldEdge_) onWorldEdge_();
                      },
              }),
      statusTimer_(cTimer1IntervalMs, [this] { OnStatusTick(); }),
      apply_(scene_, flight_, painter_, env_.landTileWorkers, [this] { return rings_.Making(); }),
      rings_({.camera = scene_.Camera(),
              .flight = flight_,
              .settings = settings_,
              .apply = apply_,
              .host = host_,
              .isKeyDown = env_.isKeyDown,
              .setRendering = [this](bool on) { SetRendering(on); }}),
      frameTimer_(queue) {
  if (!env_.loadImage) env_.loadImage = LoadJPGtexture;
  frameTimer_.SetInterval(1);
  frameTimer_.SetOnTimer([this] { OnFrameTick(); });
  // The status timer runs from the window's creation on.
  statusTimer_.Start(PollTimer::Clock::now());
}

World::~World() {
  // Whatever happened before, no tick may reach a landscape that is going away.
  frameTimer_.SetEnabled(false);
  rendering_ = false;
  apply_.SetLandscape(nullptr);  // the far field first
  landscape_.reset();
}

void World::Create() {
  MaterialLibrary& materials = scene_.Materials();
  TerrainRenderer& renderer = scene_.Renderer();
  // Every image comes through the loader, which knows where the images are (--images).
  materials.AddTextureMaterial("DefaultTexture", env_.loadImage(cSnowImage));
  renderer.SetMaterialLibrary(&materials);
  // The name selects no library material (the renderer's own has no library), so the own
  // material keeps its white emission; it is used only by tiles without a material name.
  renderer.OwnMaterial().SetLibMaterialName(cSnowImage);
  landscape_ = env_.makeLandscape ? env_.makeLandscape() : std::make_unique<NesoriaLandscape>();
  apply_.SetLandscape(landscape_.get());
  rings_.SetLandscape(landscape_.get());
  // Count the land tiles made, for --autopilot; the landscape's own generator still runs.
  // Land tiles keep an ambient light of their own (the landscape does not pass its own on):
  // the settings' is set on each before it is painted.
  auto create = landscape_->OnCreateLandTile();
  landscape_->SetOnCreateLandTile(
      [this, create](int32_t x, int32_t z, int32_t seed, CustomRandomHDS& tile) {
        ++landTilesGenerated_;
        tile.SetAmbientLight(apply_.TileAmbient());
        create(x, z, seed, tile);
      });
  landscape_->SetTerrainRenderer(&renderer);
  landscape_->SetMaterialName("DefaultTexture");
  landscape_->SetDepth(7);
  SetRendering(false);

  painter_.SetImages(
      LoadLandCoverImages([this](const char* name) { return env_.loadImage(name); }));
  flight_.SetCamHeight(6.0f);
}

void World::Activate() {
  // Activation comes again whenever the window regains focus; the landscape is configured
  // and its first ring generated once only.
  if (activated_ || !landscape_) return;
  activated_ = true;
  NesoriaLandscape& n = *landscape_;
  nesoria::Camera& camera = scene_.Camera();
  ConfigureArchipelago(n);
  // The sea's vertex alpha grows with the depth of the water; blending makes it show.
  scene_.Materials()
      .AddTextureMaterial("Sea", env_.loadImage(cSeaImage))
      .SetBlending(BlendingMode::bmTransparency);
  painter_.SetThresholds(ArchipelagoCoverThresholds(n));
  n.SetOnDrawTexture(
      [this](BaseRandomHDS& sender, int32_t x, int32_t y, double z, const Vector4f& normal) {
        return painter_.OnDrawTexture(sender, x, y, z, normal);
      });
  n.SetCamera(&camera);
  if (env_.landTileWorkers > 0) {
    n.SetWorkerThreads(env_.landTileWorkers);
    // Textures are uploaded as they come in, outside the frame's drawing.
    n.SetOnPrepareMaterial([](LibMaterial& material) {
      if (HasCurrentGLContext()) material.PrepareTexture();
    });
  }
  // Made on the workers or here, every land tile is adopted.
  n.SetOnLandTileAdopted([this](CustomRandomHDS& tile) {
    ++landTilesGenerated_;
    apply_.OfferToFarField(tile);
  });

  // One and a half land tiles in world units; quality and fog follow from it.
  const float depthOfView = float(n.LandTileSize()) * scene_.ScaledFrame().Scale().x * 1.5f;
  settings_ = SettingsModel(SettingsOf(n, depthOfView, camera.FocalLength()));
  WorldSettings first = settings_.Specified();
  first.worldSeed = startWorld_;
  first.horizon = startHorizon_;
  if (startPlace_) {
    first = startPlace_->settings;
    first.wireframe = settings_.Specified().wireframe;
    first.speedMultiplier = settings_.Specified().speedMultiplier;
    first.horizon = first.horizon || startHorizon_;
    flight_.SetCamHeight(startPlace_->height);
    SetHeadingAndPitch(camera, startPlace_->heading, startPlace_->pitch);
  }
  settings_.Set(first);
  apply_.ApplyFirst(settings_.Current());
  rings_.Make(start_);
}

void World::SetDetail(const Detail& detail) {
  apply_.SetDetail(detail);
  if (activated_) apply_.ApplyDetail();
}

void World::SetWorldSeed(int32_t seed) {
  if (!activated_) {
    startWorld_ = seed;
    return;
  }
  WorldSettings next = settings_.Current();
  next.worldSeed = seed;
  ChangeSettings(next);
}

void World::MoveCameraTo(double frameX, double frameZ) {
  const std::pair<double, double> to = WithinWorldEdge(frameX, frameZ);
  if (activated_)
    rings_.RequestMove(to);
  else
    start_ = to;
}

WorldSettings World::DefaultSettings() {
  // As Create and Activate make them (the tools read place codes against the same).
  return ProgramDefaultSettings();
}

Place World::CurrentPlace() {
  Place p;
  p.settings = CurrentSettings();
  const nesoria::Camera& camera = scene_.Camera();
  const Vector3d at = camera.FramePosition();
  p.x = at.x;
  p.z = at.z;
  p.height = flight_.CamHeight();
  p.heading = HeadingDegrees(camera);
  p.pitch = PitchDegrees(camera);
  return p;
}

void World::GoToPlace(const Place& place) {
  if (!activated_) {
    startPlace_ = place;
    startWorld_ = place.settings.worldSeed;
    MoveCameraTo(place.x, place.z);  // where the first ring is made
    return;
  }
  NESORIA_ASSERT(std::isfinite(place.x) && std::isfinite(place.z));
  rings_.RequestPlace(place);
}

void World::MakeTilesInReach() {
  const Vector3d at = scene_.Camera().FramePosition();
  landscape_->Relocate(at.x, at.z);
  FollowOrigin();
  FarField* far = apply_.Far();
  if (!far) return;
  // The far field's tiles too: a frame of a film then shows the same far islands however fast
  // the machine makes them.
  int32_t x = 0, z = 0;
  landscape_->CameraPosition(x, z);
  while (!far->UpdateAll(x, z)) {
    far->Workers().WaitForFinished(std::chrono::milliseconds(20));
    ProcessMessages();  // the window's events meanwhile, as while near tiles are made
  }
}

void World::FollowOrigin() {
  // The renderer reads the camera's origin itself (SetOriginCamera).
  scene_.Camera().RecentreOrigin();
}

void World::SetSeaClock(std::function<uint32_t()> milliseconds) {
  landscape_->SetSeaClock(std::move(milliseconds));
}

const WorldSettings& World::CurrentSettings() {
  // The speed may have been changed by other controls than the panel's.
  if (settings_.Current().speedMultiplier != flight_.SpeedMultiplier()) {
    WorldSettings s = settings_.Current();
    s.speedMultiplier = flight_.SpeedMultiplier();
    settings_.Set(s);
  }
  return settings_.Current();
}

void World::ChangeSettings(const WorldSettings& next) {
  if (!activated_ || !landscape_) return;
  const SettingsChange change = settings_.Set(next);
  if (change.view) apply_.ApplyView(settings_.Current());
  if (change.generation) rings_.RequestRegeneration();
}

void World::ResetSettings() { ChangeSettings(settings_.Specified()); }

void World::SetWireframe(bool on) {
  if (!activated_) return;
  WorldSettings s = settings_.Current();
  s.wireframe = on;
  ChangeSettings(s);
}

World::TileUnderCamera World::CameraTile() const {
  TileUnderCamera t;
  landscape_->CameraPosition(t.x, t.z);
  t.seed = landscape_->LandTileSeed(t.x, t.z);
  // The density test reseeds the generator; a tile being made must not notice.
  const uint32_t state = RandomState();
  t.island = !landscape_->IsDefaultTile()(t.x, t.z);
  SetRandomState(state);
  return t;
}

void World::Close() { SetRendering(false); }

void World::Destroy() {
  SetRendering(false);
  apply_.SetLandscape(nullptr);  // the far field first
  rings_.SetLandscape(nullptr);
  landscape_.reset();
}

void World::SetRendering(bool value) {
  rendering_ = value;
  frameTimer_.SetEnabled(value);
}

void World::OnFrameTick() {
  lastTick_ = {};
  const int64_t madeBefore = landTilesGenerated_;
  // A move or new settings take the frame: the ring is made, then flight goes on.
  if (RingRequested()) {
    rings_.Make({});
    lastTick_.ringMade = true;
  } else {
    if (landscape_->Asynchronous()) {
      // One finished land tile at most comes in, before the frame is drawn; then the missing
      // tiles around the camera are ordered.
      landscape_->AdoptLandTile(cAdoptionBudget);
      landscape_->Update();
    }
    if (FarField* far = apply_.Far()) {
      int32_t x = 0, z = 0;
      landscape_->CameraPosition(x, z);
      far->Update(x, z);
    }
    flight_.Frame();
    FollowOrigin();
  }
  lastTick_.landTilesMade = landTilesGenerated_ - madeBefore;
}

void World::OnStatusTick() {
  // What the generator did since the last line, not only at this instant: on the workers a
  // tile takes a few milliseconds, and the line would nearly always have read "Idle".
  const GeneratorTask work = landscape_ ? landscape_->TakeRecentTask() : GeneratorTask{};
  host_.SetCaption(FormatStatusLine(scene_.Buffer().FramesPerSecond(),
                                    scene_.Renderer().LastTriangleCount(), work.task,
                                    work.progress));
  scene_.Buffer().ResetPerformanceMonitor();
}

void World::DestroyHandles() {
  // The renderer gives its tiles back to the landscape here, so this comes before
  // Destroy frees the landscape.
  scene_.DestroyHandles();
}

}  // namespace nesoria
