// The world on show: its scene, materials, timers, land-cover painter and landscape.
#include "app/world/world.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>

#include "app/flight/level_view.h"
#include "app/world/far_limit.h"
#include "app/world/status_text.h"
#include "archipelago/archipelago_configuration.h"
#include "platform/base/assertion.h"
#include "platform/base/scope_exit.h"
#include "platform/gl/gl.h"
#include "platform/image/jpeg.h"
#include "platform/jobs/clock.h"
#include "platform/jobs/message_pump.h"
#include "random_landscape/far_field.h"
#include "random_landscape/far_field_view.h"
#include "random_landscape/nesoria_landscape.h"
#include "random_landscape/random_generator.h"
#include "random_landscape/texture_synthesis.h"
#include "tile_export/program_export.h"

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
      dummyCube_(&scene_.Root()),
      camera_(&dummyCube_),
      renderer_(&dummyCube_),
      flight_(camera_, renderer_,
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
      frameTimer_(queue) {
  if (!env_.loadImage) env_.loadImage = LoadJPGtexture;

  // The design of the window's scene.
  dummyCube_.SetScale({cFrameScale, cFrameScale, cFrameScale});
  dummyCube_.SetCubeSize(1);
  camera_.SetFocalLength(50);
  camera_.SetDepthOfView(800);
  camera_.SetDirection({0, 0, 1});
  camera_.SetUp({0, 1, 0});
  // Up is set last so that it wins: the height axis points along the frame's +Y.
  renderer_.SetDirection({0, 1, 0});
  renderer_.SetUp({0, 0, 1});
  renderer_.OwnMaterial().SetFrontEmission({1, 1, 1, 1});
  renderer_.SetTileSize(32);
  renderer_.SetOriginCamera(&camera_);
  renderer_.SetTilesPerTexture(1);
  renderer_.SetQualityDistance(20);
  renderer_.SetCLODPrecision(20);
  buffer_.SetBackgroundColor(ColorToVector(RGB(166, 202, 240)));
  buffer_.SetLighting(false);
  // The fog's distances follow from the view distance, known at activation: the fog is
  // switched on with them (ApplyViewDistance). Until then nothing is drawn, and there is no fog.
  buffer_.SetFogColor({0.694f, 0.878f, 0.988f, 1.0f});
  buffer_.SetFogDistanceMode(FogDistance::fdEyeRadial);
  frameTimer_.SetInterval(1);
  frameTimer_.SetOnTimer([this] { OnFrameTick(); });
  // The status timer runs from the window's creation on.
  statusTimer_.Start(PollTimer::Clock::now());
}

World::~World() {
  // Whatever happened before, no tick may reach a landscape that is going away.
  frameTimer_.SetEnabled(false);
  rendering_ = false;
  farView_.reset();
  farField_.reset();
  landscape_.reset();
}

void World::Create() {
  // Every image comes through the loader, which knows where the images are (--images).
  materialLibrary_.AddTextureMaterial("DefaultTexture", env_.loadImage(cSnowImage));
  renderer_.SetMaterialLibrary(&materialLibrary_);
  // The name selects no library material (the renderer's own has no library), so the own
  // material keeps its white emission; it is used only by tiles without a material name.
  renderer_.OwnMaterial().SetLibMaterialName(cSnowImage);
  landscape_ = env_.makeLandscape ? env_.makeLandscape() : std::make_unique<NesoriaLandscape>();
  // Count the land tiles made, for --autopilot; the landscape's own generator still runs.
  // Land tiles keep an ambient light of their own (the landscape does not pass its own on):
  // the settings' is set on each before it is painted.
  auto create = landscape_->OnCreateLandTile();
  landscape_->SetOnCreateLandTile(
      [this, create](int32_t x, int32_t z, int32_t seed, CustomRandomHDS& tile) {
        ++landTilesGenerated_;
        tile.SetAmbientLight(tileAmbient_);
        create(x, z, seed, tile);
      });
  landscape_->SetTerrainRenderer(&renderer_);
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
  ConfigureArchipelago(n);
  // The sea's vertex alpha grows with the depth of the water; blending makes it show.
  materialLibrary_.AddTextureMaterial("Sea", env_.loadImage(cSeaImage))
      .SetBlending(BlendingMode::bmTransparency);
  painter_.SetThresholds(ArchipelagoCoverThresholds(n));
  n.SetOnDrawTexture(
      [this](BaseRandomHDS& sender, int32_t x, int32_t y, double z, const Vector4f& normal) {
        return OnDrawTexture(sender, x, y, z, normal);
      });
  n.SetCamera(&camera_);
  if (env_.landTileWorkers > 0) {
    n.SetWorkerThreads(env_.landTileWorkers);
    // Textures are uploaded as they come in, outside the frame's drawing.
    n.SetOnPrepareMaterial([](LibMaterial& material) {
      if (HasCurrentGLContext()) material.PrepareTexture();
    });
    n.SetOnLandTileAdopted([this](CustomRandomHDS& tile) {
      ++landTilesGenerated_;
      if (farField_) OfferToFarField(tile);
    });
  }

  // One and a half land tiles in world units; quality and fog follow from it.
  const float depthOfView = float(n.LandTileSize()) * dummyCube_.Scale().x * 1.5f;
  settings_ = SettingsModel(SettingsOf(n, depthOfView, camera_.FocalLength()));
  WorldSettings first = settings_.Specified();
  first.worldSeed = startWorld_;
  first.horizon = startHorizon_;
  if (startPlace_) {
    first = startPlace_->settings;
    first.wireframe = settings_.Specified().wireframe;
    first.speedMultiplier = settings_.Specified().speedMultiplier;
    first.horizon = first.horizon || startHorizon_;
    flight_.SetCamHeight(startPlace_->height);
    SetHeadingAndPitch(camera_, startPlace_->heading, startPlace_->pitch);
  }
  settings_.Set(first);
  ApplyGenerationSettings(settings_.Current(), n);
  tileAmbient_ = settings_.Current().ambient;
  ApplyTilePainting();
  ApplyViewSettings();
  MakeRings(start_);
}

void World::MakeRings(std::optional<std::pair<double, double>> startUp) {
  NesoriaLandscape& n = *landscape_;
  // Rings take a while; a close or Escape meanwhile ends one after the tile in hand, and so
  // does a new request, which is carried out instead.
  makingRing_ = true;
  n.SetOnStopInitialize([this] { return QuitAsked() || RingRequested(); });
  const ScopeExit done([this] {
    makingRing_ = false;
    landscape_->SetOnStopInitialize({});
  });
  if (startUp) {
    SetRendering(false);
    n.Initialize(startUp->first, startUp->second);
  }
  while (RingRequested() && !QuitAsked()) {
    const Vector3d camera = camera_.FramePosition();
    std::pair<double, double> at{camera.x, camera.z};
    if (placeRequested_) {
      // The place's settings, a move there and its view, all from now on.
      const Place place = *placeRequested_;
      placeRequested_.reset();
      WorldSettings next = place.settings;
      next.wireframe = settings_.Current().wireframe;
      next.speedMultiplier = flight_.SpeedMultiplier();
      const SettingsChange change = settings_.Set(next);
      if (change.view) ApplyViewSettings();
      if (change.generation) regenerationRequested_ = true;
      MoveCameraTo(place.x, place.z);
      poseRequested_ = Pose{place.height, place.heading, place.pitch};
    }
    if (regenerationRequested_) {
      regenerationRequested_ = false;
      ApplyGenerationSettings(settings_.Current(), n);
      painter_.SetThresholds(ArchipelagoCoverThresholds(n));
      tileAmbient_ = settings_.Current().ambient;
      ApplyTilePainting();
      n.DiscardLandTiles();
      if (farField_) farField_->Clear();
    }
    if (moveRequested_) {
      at = *moveRequested_;
      moveRequested_.reset();
      SetRendering(false);  // the waiting message, as at start-up
      if (poseRequested_) {
        flight_.SetCamHeight(poseRequested_->height);
        SetHeadingAndPitch(camera_, poseRequested_->heading, poseRequested_->pitch);
        poseRequested_.reset();
      }
    }
    n.Relocate(at.first, at.second);
  }
  if (QuitAsked()) {
    host_.Terminate();
    return;
  }
  FollowOrigin();
  SetRendering(true);
  flight_.Start();
  flight_.SettleHeight();
}

void World::ApplyViewSettings() {
  const WorldSettings& s = settings_.Current();
  landscape_->SetSeaDynamic(s.seaDynamic);
  landscape_->SetWaveAmplitude(s.waveAmplitude);
  ApplyHorizon(s.horizon);
  ApplyViewDistance(s.viewDistance);
  camera_.SetFocalLength(s.focalLength);
  flight_.SetSpeedMultiplier(s.speedMultiplier);
}

void World::ApplyTilePainting() {
  if (!landscape_->Asynchronous()) return;  // painted here, with the painter itself
  // The workers paint with a copy of the painter as it is now, shared by all of them.
  tilePainter_ = std::make_shared<const LandCoverPainter>(painter_);
  landscape_->SetOnDrawTexture([painter = tilePainter_](BaseRandomHDS& sender, int32_t x, int32_t y,
                                                        double z, const Vector4f& normal) {
    return painter->OnDrawTexture(sender, x, y, z, normal);
  });
  landscape_->SetLandTileAmbientLight(tileAmbient_);
}

void World::ApplyViewDistance(float depthOfView) {
  if (landscape_ && landscape_->Asynchronous() && landscape_->LandTileSize() > 0) {
    // Every tile the view reaches is made with the ring; the workers keep one tile further
    // ahead, so that none pops into view while the camera flies.
    const double tiles = depthOfView / (double(landscape_->LandTileSize()) * cFrameScale);
    const int32_t ring = std::max(2, int32_t(std::ceil(tiles)));
    if (ring != landscape_->GenerationRadius()) landscape_->SetGenerationRadius(ring);
    landscape_->SetReach(ring + 1);
  }
  camera_.SetDepthOfView(depthOfView);
  buffer_.SetFogStart(depthOfView / 2);
  buffer_.SetFogEnd(depthOfView);
  buffer_.SetFogEnable(true);
  ApplyDetail();
}

void World::ApplyHorizon(bool on) {
  if (on == (farField_ != nullptr)) return;
  if (!on) {
    farView_.reset();  // leaves the scene: the near field is drawn as before
    farField_.reset();
    landscape_->SetSeaOpaqueBetween(0, 0);
    return;
  }
  NesoriaLandscape& n = *landscape_;
  FarFieldSource source;
  source.isOpenSea = [this](int32_t x, int32_t z) { return landscape_->IsDefaultTile()(x, z); };
  source.seed = [this](int32_t x, int32_t z) { return landscape_->LandTileSeed(x, z); };
  source.recipe = [this] { return landscape_->CurrentRecipe(); };
  source.nearBusy = [this] { return makingRing_ || landscape_->LandTileComputing(); };
  farField_ = std::make_unique<FarField>(std::max(1, env_.landTileWorkers), std::move(source));
  farField_->SetRadius(cFarFieldRadius);
  farView_ = std::make_unique<FarFieldView>(&dummyCube_);
  // Drawn before the near field: the renderer goes to the end of the frame's children.
  renderer_.SetParent(nullptr);
  renderer_.SetParent(&dummyCube_);
  farView_->SetFrame(&renderer_);
  farView_->SetFrameOrigin([this] {
    const TerrainRenderer::GridPoint o = renderer_.Origin();
    return std::pair<double, double>{double(o.x), double(o.y)};
  });
  farView_->SetFarField(farField_.get());
  farView_->SetLandTileSize(n.LandTileSize());
  farView_->SetSeaLevel(n.InternalSeaLevel());
  farView_->SetSeaMaterial(&materialLibrary_, n.SeaMaterialName());
  farView_->SetSeaTexCoords(
      [this](double x, double y) { return landscape_->SeaTexCoordsNow(x, y); });
  // The near tiles held already are the far field's first.
  for (const auto& tile : n.LandTiles())
    if (tile && tile->LandTileInfo().State == hdsReady) OfferToFarField(*tile);
}

void World::OfferToFarField(CustomRandomHDS& tile) {
  const LandTileRecord& at = tile.LandTileInfo();
  try {
    farField_->Offer(ReduceLandTile(
        at.x, at.z, tile,
        [&](int32_t i, int32_t j) -> const Bitmap24* {
          const LibMaterial* m = materialLibrary_.LibMaterialByName(tile.TileMaterialName(i, j));
          return m ? &m->TextureImage() : nullptr;
        },
        renderer_.TileSize()));
  } catch (const std::runtime_error&) {
    // A tile whose textures are not in the library: the far field's workers make it instead.
  }
}

void World::SetFarShare(double share) {
  farShare_ = std::clamp(share, 0.0, 1.0);
  if (!farView_) return;
  // Never inside the near field's reach: the far field always shows beyond the near one.
  const int32_t nearReach = landscape_->Reach() + 1;
  const int32_t radius = std::max(nearReach, int32_t(std::lround(farShare_ * cFarFieldRadius)));
  farView_->SetDrawRadius(radius);
  // The fog runs out to the far field's edge, so that a shorter far field thins out into the
  // fog instead of ending; the far field begins where the near field ends.
  const float farEnd = float(radius) * float(landscape_->LandTileSize()) * cFrameScale;
  farView_->SetDistances(camera_.DepthOfView(), farEnd);
  buffer_.SetFogEnd(farEnd);
  // The far sea is opaque: the near one becomes so before it ends (as the fog once hid its
  // shallows from half the depth of view on), lest its end show as a lighter band.
  landscape_->SetSeaOpaqueBetween(camera_.DepthOfView() * 0.5f, camera_.DepthOfView() * 0.9f);
}

void World::SetDetail(const Detail& detail) {
  detail_ = detail;
  if (activated_) ApplyDetail();
}

void World::ApplyDetail() {
  // At full detail exactly half the depth of view, as always.
  const float fullRadius = camera_.DepthOfView() / 2;
  renderer_.SetQualityDistance(detail_.radius >= 1 ? fullRadius
                                                   : fullRadius * float(detail_.radius));
  renderer_.SetCLODPrecisionFactor(float(detail_.precision));
  if (farView_) SetFarShare(detail_.far);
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
  NESORIA_ASSERT(std::isfinite(frameX) && std::isfinite(frameZ));
  const std::pair<double, double> to{std::clamp(frameX, -cWorldEdge, cWorldEdge),
                                     std::clamp(frameZ, -cWorldEdge, cWorldEdge)};
  if (activated_)
    moveRequested_ = to;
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
  const Vector3d at = camera_.FramePosition();
  p.x = at.x;
  p.z = at.z;
  p.height = flight_.CamHeight();
  p.heading = HeadingDegrees(camera_);
  p.pitch = PitchDegrees(camera_);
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
  placeRequested_ = place;
}

void World::MakeTilesInReach() {
  const Vector3d at = camera_.FramePosition();
  landscape_->Relocate(at.x, at.z);
  FollowOrigin();
  if (!farField_) return;
  // The far field's tiles too: a frame of a film then shows the same far islands however fast
  // the machine makes them.
  int32_t x = 0, z = 0;
  landscape_->CameraPosition(x, z);
  while (!farField_->UpdateAll(x, z)) {
    farField_->Workers().WaitForFinished(std::chrono::milliseconds(20));
    ProcessMessages();  // the window's events meanwhile, as while near tiles are made
  }
}

void World::FollowOrigin() {
  // The renderer reads the camera's origin itself (SetOriginCamera).
  camera_.RecentreOrigin();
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
  if (change.view) ApplyViewSettings();
  if (change.generation) regenerationRequested_ = true;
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

bool World::QuitAsked() {
  if (!quitAsked_)
    quitAsked_ = host_.CloseRequested() ||
                 (env_.isKeyDown ? env_.isKeyDown(VK_ESCAPE) : IsKeyDown(VK_ESCAPE));
  return quitAsked_;
}

void World::Close() { SetRendering(false); }

void World::Destroy() {
  SetRendering(false);
  farView_.reset();
  farField_.reset();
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
    MakeRings({});
    lastTick_.ringMade = true;
  } else {
    if (landscape_->Asynchronous()) {
      // One finished land tile at most comes in, before the frame is drawn; then the missing
      // tiles around the camera are ordered.
      landscape_->AdoptLandTile(cAdoptionBudget);
      landscape_->Update();
    }
    if (farField_) {
      int32_t x = 0, z = 0;
      landscape_->CameraPosition(x, z);
      farField_->Update(x, z);
    }
    flight_.Frame();
    FollowOrigin();
  }
  lastTick_.landTilesMade = landTilesGenerated_ - madeBefore;
}

void World::ProcessKeyboard(double deltaTime) { flight_.ProcessKeyboard(deltaTime); }

void World::OnViewMouseDown(ShiftState, int32_t x, int32_t y) { flight_.MouseDown(x, y); }

void World::OnViewMouseMove(ShiftState shift, int32_t x, int32_t y) {
  flight_.MouseMove(shift, x, y);
}

void World::OnStatusTick() {
  // What the generator did since the last line, not only at this instant: on the workers a
  // tile takes a few milliseconds, and the line would nearly always have read "Idle".
  const GeneratorTask work = landscape_ ? landscape_->TakeRecentTask() : GeneratorTask{};
  host_.SetCaption(FormatStatusLine(buffer_.FramesPerSecond(), renderer_.LastTriangleCount(),
                                    work.task, work.progress));
  buffer_.ResetPerformanceMonitor();
}

Vector4f World::OnDrawTexture(BaseRandomHDS& sender, int32_t x, int32_t y, double z,
                              const Vector4f& normal) {
  return painter_.OnDrawTexture(sender, x, y, z, normal);
}

World::ExportNote World::ExportLandTile() {
  if (!landscape_) return {};
  std::error_code ec;
  std::filesystem::create_directories(exportFolder_, ec);
  if (ec)
    return {"Export failed: cannot make the folder " + exportFolder_.string() + ": " + ec.message(),
            true};
  const TileExportResult r =
      ExportLandTileUnderCamera(*landscape_, painter_.Images().sea, exportFolder_);
  return {r.note, r.outcome == TileExportOutcome::kFailed};
}

void World::DestroyHandles() {
  // The renderer gives its tiles back to the landscape here, so this comes before
  // Destroy frees the landscape.
  scene_.DestroyHandles();
  materialLibrary_.DestroyHandles();
}

}  // namespace nesoria
