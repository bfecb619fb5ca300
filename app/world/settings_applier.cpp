// Settings put into effect on the landscape, the scene and the flight; the far field.
#include "app/world/settings_applier.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/flight/flight_control.h"
#include "app/world/world_scene.h"
#include "archipelago/archipelago_configuration.h"
#include "random_landscape/far_field.h"
#include "random_landscape/far_field_view.h"
#include "random_landscape/near_field_fade.h"
#include "random_landscape/nesoria_landscape.h"

namespace nesoria {

SettingsApplier::SettingsApplier(WorldScene& scene, FlightControl& flight,
                                 LandCoverPainter& painter, int32_t landTileWorkers,
                                 std::function<bool()> ringBusy)
    : scene_(scene),
      flight_(flight),
      painter_(painter),
      landTileWorkers_(landTileWorkers),
      ringBusy_(std::move(ringBusy)) {}

SettingsApplier::~SettingsApplier() { DropFarField(); }

void SettingsApplier::SetLandscape(NesoriaLandscape* landscape) {
  if (!landscape) DropFarField();
  landscape_ = landscape;
}

void SettingsApplier::DropFarField() {
  farView_.reset();  // leaves the scene: the near field is drawn as before
  farField_.reset();
  if (fade_) scene_.Renderer().SetDrawTarget(nullptr);
  fade_.reset();
}

void SettingsApplier::ApplyFirst(const WorldSettings& s) {
  ApplyGenerationSettings(s, *landscape_);
  tileAmbient_ = s.ambient;
  ApplyTilePainting();
  ApplyView(s);
}

void SettingsApplier::ApplyGeneration(const WorldSettings& s) {
  NesoriaLandscape& n = *landscape_;
  ApplyGenerationSettings(s, n);
  painter_.SetThresholds(ArchipelagoCoverThresholds(n));
  tileAmbient_ = s.ambient;
  ApplyTilePainting();
  n.DiscardLandTiles();
  if (farField_) farField_->Clear();
}

void SettingsApplier::ApplyView(const WorldSettings& s) {
  landscape_->SetSeaDynamic(s.seaDynamic);
  landscape_->SetWaveAmplitude(s.waveAmplitude);
  ApplyHorizon(s.horizon);
  ApplyViewDistance(s.viewDistance);
  scene_.Camera().SetFocalLength(s.focalLength);
  flight_.SetSpeedMultiplier(s.speedMultiplier);
}

void SettingsApplier::ApplyTilePainting() {
  landscape_->SetLandTileAmbientLight(tileAmbient_);
  if (!landscape_->Asynchronous()) return;  // painted here, with the painter itself
  // The workers paint with a copy of the painter as it is now, shared by all of them.
  tilePainter_ = std::make_shared<const LandCoverPainter>(painter_);
  landscape_->SetOnDrawTexture([painter = tilePainter_](BaseRandomHDS& sender, int32_t x, int32_t y,
                                                        double z, const Vector4f& normal) {
    return painter->OnDrawTexture(sender, x, y, z, normal);
  });
}

void SettingsApplier::ApplyViewDistance(float depthOfView) {
  if (landscape_ && landscape_->Asynchronous() && landscape_->LandTileSize() > 0) {
    // Every tile the view reaches is made with the ring; the workers keep one tile further
    // ahead, so that none pops into view while the camera flies.
    const double tiles = depthOfView / (double(landscape_->LandTileSize()) * cFrameScale);
    const int32_t ring = std::max(2, int32_t(std::ceil(tiles)));
    if (ring != landscape_->GenerationRadius()) landscape_->SetGenerationRadius(ring);
    landscape_->SetReach(ring + 1);
  }
  scene_.Camera().SetDepthOfView(depthOfView);
  SceneBuffer& buffer = scene_.Buffer();
  buffer.SetFogStart(depthOfView / 2);
  buffer.SetFogEnd(depthOfView);
  buffer.SetFogEnable(true);
  ApplyDetail();
}

void SettingsApplier::ApplyHorizon(bool on) {
  if (on == (farField_ != nullptr)) return;
  if (!on) {
    DropFarField();
    landscape_->SetSeaOpaqueBetween(0, 0);  // the near sea ends in the fog, as before
    return;
  }
  NesoriaLandscape& n = *landscape_;
  TerrainRenderer& renderer = scene_.Renderer();
  FarFieldSource source;
  source.isOpenSea = [this](int32_t x, int32_t z) { return landscape_->IsDefaultTile()(x, z); };
  source.seed = [this](int32_t x, int32_t z) { return landscape_->LandTileSeed(x, z); };
  source.recipe = [this] { return landscape_->CurrentRecipe(); };
  source.nearBusy = [this] { return ringBusy_() || landscape_->LandTileComputing(); };
  farField_ = std::make_unique<FarField>(std::max(1, landTileWorkers_), std::move(source));
  farField_->SetRadius(cFarFieldRadius);
  farView_ = std::make_unique<FarFieldView>(&scene_.ScaledFrame());
  // Drawn before the near field: the renderer goes to the end of the frame's children.
  renderer.SetParent(nullptr);
  renderer.SetParent(&scene_.ScaledFrame());
  farView_->SetFrame(&renderer);
  farView_->SetFrameOrigin([&renderer] {
    const TerrainRenderer::GridPoint o = renderer.Origin();
    return std::pair<double, double>{double(o.x), double(o.y)};
  });
  farView_->SetFarField(farField_.get());
  farView_->SetLandTileSize(n.LandTileSize());
  farView_->SetSeaLevel(n.InternalSeaLevel());
  farView_->SetSeaMaterial(&scene_.Materials(), n.SeaMaterialName());
  farView_->SetSeaTexCoords(
      [this](double x, double y) { return landscape_->SeaTexCoordsNow(x, y); });
  fade_ = std::make_shared<NearFieldFade>();
  fade_->SetSeaFloorBelow([this] { return landscape_->SeaLowestPoint(); });
  renderer.SetDrawTarget(fade_);
  // The near tiles held already are the far field's first.
  for (const auto& tile : n.LandTiles())
    if (tile && tile->LandTileInfo().State == hdsReady) OfferToFarField(*tile);
}

void SettingsApplier::OfferToFarField(CustomRandomHDS& tile) {
  if (!farField_) return;
  const LandTileRecord& at = tile.LandTileInfo();
  try {
    farField_->Offer(ReduceLandTile(
        at.x, at.z, tile,
        [&](int32_t i, int32_t j) -> const Bitmap24* {
          const LibMaterial* m = scene_.Materials().LibMaterialByName(tile.TileMaterialName(i, j));
          return m ? &m->TextureImage() : nullptr;
        },
        scene_.Renderer().TileSize()));
  } catch (const std::runtime_error&) {
    // A tile whose textures are not in the library: the far field's workers make it instead.
  }
}

void SettingsApplier::SetFarShare(double share) {
  farShare_ = std::clamp(share, 0.0, 1.0);
  if (!farView_) return;
  // Never inside the near field's reach: the far field always shows beyond the near one.
  const int32_t nearReach = landscape_->Reach() + 1;
  const int32_t radius = std::max(nearReach, int32_t(std::lround(farShare_ * cFarFieldRadius)));
  farView_->SetDrawRadius(radius);
  // The fog runs out to the far field's edge, so that a shorter far field thins out into the
  // fog instead of ending; the far field begins where the near field ends.
  const float farEnd = float(radius) * float(landscape_->LandTileSize()) * cFrameScale;
  farView_->SetDistances(scene_.Camera().DepthOfView(), farEnd);
  scene_.Buffer().SetFogEnd(farEnd);
  // The near field fades out into the far field, which is drawn from where that begins.
  // The far sea is opaque: the near one becomes so before the fade (as the fog once hid its
  // shallows), lest its end show as a lighter band.
  const float depthOfView = scene_.Camera().DepthOfView();
  const float handOver = depthOfView * cHandOver.from;
  fade_->SetBand(handOver, depthOfView * cHandOver.to);
  farView_->SetHandOverFrom(handOver);
  landscape_->SetSeaOpaqueBetween(depthOfView * cHandOver.seaOpaqueFrom, handOver);
}

void SettingsApplier::ApplyDetail() {
  // At full detail exactly half the depth of view, as always.
  const float fullRadius = scene_.Camera().DepthOfView() / 2;
  scene_.Renderer().SetQualityDistance(detail_.radius >= 1 ? fullRadius
                                                           : fullRadius * float(detail_.radius));
  scene_.Renderer().SetCLODPrecisionFactor(float(detail_.precision));
  if (farView_) SetFarShare(detail_.far);
}

}  // namespace nesoria
