#include "tools/cover_painter.h"

#include <algorithm>
#include <cmath>

#include "random_landscape/custom_random_hds.h"
#include "random_landscape/random_generator.h"

namespace nesoria {

namespace {

Vector4f Mix(Vector4f a, Vector4f b, float t) { return a * (1 - t) + b * t; }

constexpr Vector4f cShallow{0.40f, 0.66f, 0.64f, 1};
constexpr Vector4f cDeep{0.06f, 0.16f, 0.40f, 1};
constexpr Vector4f cSand{0.86f, 0.80f, 0.56f, 1};
constexpr Vector4f cGrass{0.26f, 0.52f, 0.18f, 1};
constexpr Vector4f cHighGrass{0.36f, 0.46f, 0.22f, 1};
constexpr Vector4f cRock{0.46f, 0.43f, 0.40f, 1};
constexpr Vector4f cSnow{0.95f, 0.96f, 0.98f, 1};

}  // namespace

OnDrawTextureEvent CoverPainter(float beachHeight) {
  return [beachHeight](BaseRandomHDS& sender, int32_t, int32_t, double z, const Vector4f& normal) {
    const float above = float((z - double(sender.InternalSeaLevel())) / VerticalScalingFactor);
    const float slope = float(std::acos(std::clamp(double(normal.y), -1.0, 1.0)) * 180 / M_PI);
    const auto* map = dynamic_cast<const CustomRandomHDS*>(&sender);
    const float top =
        map ? (map->MaxHeight() - sender.InternalSeaLevel()) / VerticalScalingFactor : 30.0f;
    Vector4f cover;
    if (above < 0)
      cover = Mix(cShallow, cDeep, std::min(1.0f, -above / 10));
    else if (above < beachHeight)
      cover = cSand;
    else if (slope > 38)
      cover = cRock;
    else if (above > 0.7f * top)
      cover = cSnow;
    else
      cover = Mix(cGrass, cHighGrass, std::clamp(above / std::max(top, 1.0f), 0.0f, 1.0f));
    const float grain = float(Random() * 0.06);
    return Vector4f{cover.x + grain, cover.y + grain, cover.z + grain, cover.w};
  };
}

}  // namespace nesoria
