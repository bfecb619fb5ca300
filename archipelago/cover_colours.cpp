// Flat colours of the land covers, and the sea's colour by depth, for the map and the tile tool.
#include "archipelago/cover_colours.h"

#include <algorithm>

namespace nesoria {

Vector4f SeaColourAtDepth(float depth, float fullDepth) {
  // Without a positive full depth there is nothing to divide by, so all water counts as deep.
  const float t = fullDepth > 0 ? std::clamp(depth / fullDepth, 0.0f, 1.0f) : 1.0f;
  return MixColours(cShallowsColour, cDeepSeaColour, t);
}

Vector4f CoverColourByHeight(float aboveSea, float seaTransparency, const LandCoverThresholds& t) {
  if (aboveSea < 0) return SeaColourAtDepth(-aboveSea, seaTransparency);
  if (aboveSea < t.covLow) return cBeachColour;
  // With covHigh 45 rock starts at 30; covLow 1 then puts height 15.5 halfway up the grass.
  const float rockFrom = t.covHigh * 2 / 3;
  if (aboveSea < rockFrom) {
    const float span = std::max(rockFrom - t.covLow, 1e-3f);
    return MixColours(cGrassColour, cHighGrassColour,
                      std::clamp((aboveSea - t.covLow) / span, 0.0f, 1.0f));
  }
  if (aboveSea < t.covHigh) return cRockColour;
  return cSnowColour;
}

}  // namespace nesoria
