// A simple land-cover painter for looking at tiles: sea floor, sand, rock, snow and grass.
#include "tools/cover_painter.h"

#include <algorithm>
#include <cmath>

#include "archipelago/cover_colours.h"
#include "random_landscape/custom_random_hds.h"
#include "random_landscape/random_generator.h"

namespace nesoria {

// Returns a painter that picks each texel's colour from its height over the sender's sea level and
// its slope. The first matching case wins, so sea and beach are never rock however steep, and a
// steep summit is rock, not snow. The returned function holds only the beach height.
OnDrawTextureEvent CoverPainter(float beachHeight) {
  return [beachHeight](BaseRandomHDS& sender, int32_t, int32_t, double z, const Vector4f& normal) {
    const float above = float((z - double(sender.InternalSeaLevel())) / VerticalScalingFactor);
    // Rounding can leave a unit normal's y just above 1, where acos gives NaN and the slope test
    // would fail silently.
    const float slope = float(std::acos(std::clamp(double(normal.y), -1.0, 1.0)) * 180 / M_PI);
    const auto* map = dynamic_cast<const CustomRandomHDS*>(&sender);
    // Other senders count as 30 high, so their snow starts above 21.
    const float top =
        map ? (map->MaxHeight() - sender.InternalSeaLevel()) / VerticalScalingFactor : 30.0f;
    Vector4f cover;
    if (above < 0)
      cover = SeaColourAtDepth(-above, 10);
    else if (above < beachHeight)
      cover = cBeachColour;
    else if (slope > 38)
      cover = cRockColour;
    else if (above > 0.7f * top)
      cover = cSnowColour;
    else
      cover = MixColours(cGrassColour, cHighGrassColour,
                         std::clamp(above / std::max(top, 1.0f), 0.0f, 1.0f));
    const float grain = float(Random() * 0.06);
    return Vector4f{cover.x + grain, cover.y + grain, cover.z + grain, cover.w};
  };
}

}  // namespace nesoria
