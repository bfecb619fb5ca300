// The base of every random landscape: the settings all share, and the renderer it watches.
#include "random_landscape/base_random_hds.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "random_landscape/landscape_module.h"
#include "random_landscape/random_generator.h"
#include "random_landscape/texture_colors.h"
#include "terrain/terrain_renderer.h"

namespace nesoria {

// Gives a random landscape its starting name and seed, stores the settings it shares, and forgets
// a terrain renderer that is destroyed first. The light direction passes through one normalising
// helper, whether set alone or with its group. The renderer pointer is held both in the landscape
// and in the watch: WatchTerrainRenderer sets the two together, and the removal notice clears
// them.
class BaseRandomHDS::RendererWatch : public Component {
public:
  explicit RendererWatch(BaseRandomHDS& landscape) : landscape_(landscape) {}
  void Watch(nesoria::TerrainRenderer* renderer) {
    // The old link goes first, so that a replaced renderer no longer reports here; null just ends
    // the watch.
    if (watched_) RemoveFreeNotification(watched_);
    watched_ = renderer;
    if (renderer) FreeNotification(renderer);
  }

protected:
  void Notification(Component* component, Operation operation) override {
    if (operation == Operation::opRemove && component == watched_) {
      watched_ = nullptr;
      if (landscape_.terrainRenderer_ == component) landscape_.terrainRenderer_ = nullptr;
    }
    Component::Notification(component, operation);
  }

private:
  BaseRandomHDS& landscape_;
  Component* watched_ = nullptr;
};

BaseRandomHDS::BaseRandomHDS(Component* owner) : HeightDataSource(owner) {
  SetName("RandomLandscape" + std::to_string(NextLandscapeNumber()));
  seed_ = int32_t(RandomState());
  landTileInfo_.State = hdsNone;
}

// Defaulted here because unique_ptr needs the complete RendererWatch to delete it.
BaseRandomHDS::~BaseRandomHDS() = default;

void BaseRandomHDS::SetMaxThreads(int32_t n) {
  if (n > 0)
    throw std::invalid_argument(
        "MaxThreads: a landscape prepares its tiles on the thread that asks for them, got " +
        std::to_string(n));
  HeightDataSource::SetMaxThreads(n);
}

void BaseRandomHDS::WatchTerrainRenderer(nesoria::TerrainRenderer* renderer) {
  terrainRenderer_ = renderer;
  if (!rendererWatch_) rendererWatch_ = std::make_unique<RendererWatch>(*this);
  rendererWatch_->Watch(renderer);
}

namespace {

// The direction at unit length, w = 0; a zero-length one has no direction to keep.
Vector4f UnitLightDirection(const Vector4f& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // The negated test also catches a NaN length, and squares that overflow to infinity are refused
  // too. (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8, 0).
  if (!(len > 0) || !std::isfinite(len))
    throw std::invalid_argument("LightDirection: a zero-length direction cannot be normalised");
  return {v.x / len, v.y / len, v.z / len, 0};
}

}  // namespace

void BaseRandomHDS::SetLightDirection(const Vector4f& v) {
  lighting_.direction = UnitLightDirection(v);
}

void BaseRandomHDS::SetOnDrawTexture(OnDrawTextureEvent painter) {
  if (painter) {
    texture_.painter = std::move(painter);
  } else {
    // It paints from the sender alone: a copy of it (in a texture group) stays good after
    // this landscape is gone.
    texture_.painter = [](BaseRandomHDS& sender, int32_t x, int32_t y, double z,
                          const Vector4f& normal) {
      return sender.OnDrawTextureDefault(sender, x, y, z, normal);
    };
  }
}

void BaseRandomHDS::SetLightingGroup(const LightingSettings& v) {
  LightingSettings next = v;
  // Normalised in the copy, so that a throw leaves lighting_ as it was.
  next.direction = UnitLightDirection(v.direction);
  lighting_ = next;
}

void BaseRandomHDS::SetTextureGroup(const TextureSettings& v) {
  texture_ = v;
  // The group may have brought an empty painter, which this replaces with the built-in one.
  SetOnDrawTexture(v.painter);
}

Vector4f BaseRandomHDS::OnDrawTextureDefault(BaseRandomHDS& sender, int32_t x, int32_t y, double z,
                                             const Vector4f&) {
  // Compared in internal units: a sea level set to 2 is stored as 256, so z = 256 is blue and z =
  // 257 green.
  if (double(sender.SeaLevel() * VerticalScalingFactor) >= z) return TextureBlue(x, y);
  return TextureGreen(x, y);
}

}  // namespace nesoria
