#include "random_landscape/base_random_hds.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "random_landscape/landscape_module.h"
#include "random_landscape/random_generator.h"
#include "random_landscape/texture_colors.h"

namespace nesoria {

BaseRandomHDS::BaseRandomHDS(Component* owner) : HeightDataSource(owner) {
  SetName("RandomLandscape" + std::to_string(NextLandscapeNumber()));
  seed_ = int32_t(RandomState());
  landTileInfo_.State = hdsNone;
}

BaseRandomHDS::~BaseRandomHDS() = default;

void BaseRandomHDS::SetLightDirection(const Vector4f& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(len > 0) || !std::isfinite(len))
    throw std::invalid_argument("LightDirection: a zero-length direction cannot be normalised");
  lightDirection_ = {v.x / len, v.y / len, v.z / len, 0};
}

void BaseRandomHDS::SetOnDrawTexture(OnDrawTextureEvent painter) {
  if (painter) {
    onDrawTexture_ = std::move(painter);
  } else {
    onDrawTexture_ = [this](BaseRandomHDS& sender, int32_t x, int32_t y, double z,
                            const Vector4f& normal) {
      return OnDrawTextureDefault(sender, x, y, z, normal);
    };
  }
}

Vector4f BaseRandomHDS::OnDrawTextureDefault(BaseRandomHDS& sender, int32_t x, int32_t y, double z,
                                             const Vector4f&) {
  if (double(sender.SeaLevel() * VerticalScalingFactor) >= z) return TextureBlue(x, y);
  return TextureGreen(x, y);
}

}  // namespace nesoria
