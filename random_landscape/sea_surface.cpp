// The sea surface: a triangle fan over every terrain tile that reaches down to the sea.
#include "random_landscape/sea_surface.h"

#include <cmath>

namespace nesoria {

std::array<std::array<int32_t, 2>, 10> SeaFanPoints(int32_t s) {
  const int32_t h = s / 2;
  return {{{h, h}, {0, 0}, {h, 0}, {s, 0}, {s, h}, {s, s}, {h, s}, {0, s}, {0, h}, {0, 0}}};
}

bool SeaCoversTile(HeightData& tile, float seaLevel) {
  return !(tile.DataState() == hdsReady && tile.HeightMin() > seaLevel);
}

float SeaDepthAlpha(const HeightData& tile, int32_t rx, int32_t ry, const SeaSettings& sea) {
  if (tile.DataState() == hdsNone) return 1.0f;
  const float depth = sea.seaLevel - float(tile.SmallIntHeight(rx, ry));
  const float alpha = depth * (1.0f / sea.seaTransparency);
  // Written so that NaN (no depth over no transparency) also lands on the lower bound.
  if (!(alpha >= 0.5f)) return 0.5f;
  return alpha > 1.0f ? 1.0f : alpha;
}

float StaticSeaTime(uint32_t tickCount) { return float(tickCount % 1000u) / 1000.0f; }

float DynamicSeaTime(uint32_t tickCount, uint32_t startTick) {
  return float(uint32_t(tickCount - startTick)) / 10000.0f;
}

namespace {

SeaVertex Common(const HeightData& tile, int32_t rx, int32_t ry, const SeaSettings& sea) {
  const int32_t s2 = (tile.Size() - 1) / 2;
  SeaVertex v;
  v.position = {float(tile.XLeft() + rx + s2), float(tile.YTop() + ry + s2), sea.seaLevel};
  const float alpha = SeaDepthAlpha(tile, rx, ry, sea);
  const float colorRatio = 1 - 0.1f * alpha;
  v.colour = {0.75f * colorRatio, 0.75f * colorRatio, 1.0f, alpha};
  return v;
}

}  // namespace

SeaVertex StaticSeaVertex(const HeightData& tile, int32_t rx, int32_t ry, float t,
                          const SeaSettings& sea) {
  SeaVertex v = Common(tile, rx, ry, sea);
  v.texCoord = {0.01f * v.position.x, 0.01f * v.position.y + t};
  return v;
}

SeaVertex DynamicSeaVertex(const HeightData& tile, int32_t rx, int32_t ry, float t,
                           const SeaSettings& sea) {
  SeaVertex v = Common(tile, rx, ry, sea);
  const float px = v.position.x, py = v.position.y;
  const float waterPhase = t * 1.0f + 0.16f * px + 0.09f * py;
  const float phase = waterPhase * sea.waveSpeed;
  const float sa = std::sin(phase), ca = std::cos(phase);
  v.texCoord = {0.01f * px + 0.002f * sa, 0.01f * py + 0.0022f * ca - 0.01f * t};
  v.position.z = sea.seaLevel + sea.waveAmplitude * sa * 128;
  return v;
}

}  // namespace nesoria
