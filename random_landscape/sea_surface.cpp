// The sea surface: a triangle fan over every terrain tile that reaches down to the sea.
#include "random_landscape/sea_surface.h"

#include <algorithm>
#include <cmath>

namespace nesoria {

std::array<std::array<int32_t, 2>, 10> SeaFanPoints(int32_t s) {
  const int32_t h = s / 2;
  return {{{h, h}, {0, 0}, {h, 0}, {s, 0}, {s, h}, {s, s}, {h, s}, {0, s}, {0, h}, {0, 0}}};
}

bool SeaCoversTile(HeightData& tile, float seaLevel) {
  // A tile that is not ready counts as sea, and so does one whose lowest point is exactly at sea
  // level.
  return !(tile.DataState() == hdsReady && tile.HeightMin() > seaLevel);
}

float SeaDepthAlpha(const HeightData& tile, int32_t rx, int32_t ry, const SeaSettings& sea) {
  if (tile.DataState() == hdsNone) return 1.0f;
  const float depth = sea.seaLevel - float(tile.SmallIntHeight(rx, ry));
  // With transparency 1000, a depth of 700 gives 0.7. Zero transparency makes the factor infinite,
  // so any positive depth ends at 1.
  const float alpha = depth * (1.0f / sea.seaTransparency);
  // Written so that NaN (no depth over no transparency) also lands on the lower bound.
  if (!(alpha >= 0.5f)) return 0.5f;
  return alpha > 1.0f ? 1.0f : alpha;
}

float StaticSeaTime(uint32_t tickCount) { return float(tickCount % 1000u) / 1000.0f; }

float DynamicSeaTime(uint32_t tickCount, uint32_t startTick) {
  // The unsigned difference survives the counter's wrap: start 4294967290 and tick 10 give 16 ms,
  // or 0.0016.
  return float(uint32_t(tickCount - startTick)) / 10000.0f;
}

namespace {

Vector4f WaterColour(float alpha) {
  const float colorRatio = 1 - 0.1f * alpha;
  return {0.75f * colorRatio, 0.75f * colorRatio, 1.0f, alpha};
}

SeaVertex Common(const HeightData& tile, int32_t rx, int32_t ry, const SeaSettings& sea) {
  const int32_t s2 = (tile.Size() - 1) / 2;
  SeaVertex v;
  v.position = {float(int64_t(tile.XLeft()) - sea.originX + rx + s2),
                float(int64_t(tile.YTop()) - sea.originY + ry + s2), sea.seaLevel};
  v.colour = WaterColour(SeaDepthAlpha(tile, rx, ry, sea));
  return v;
}

}  // namespace

SeaSettings SeaAtOrigin(SeaSettings sea, int32_t originX, int32_t originY) {
  sea.originX = originX;
  sea.originY = originY;
  // 0.01 a sample, modulo one repeat; the waves' phase modulo a full turn. The float factors
  // the vertices use, so that the shares join up with them exactly enough.
  sea.originTexS = float(std::fmod(double(0.01f) * originX, 1.0));
  sea.originTexT = float(std::fmod(double(0.01f) * originY, 1.0));
  const double phase = (double(0.16f) * originX + double(0.09f) * originY) * sea.waveSpeed;
  sea.originPhase = float(std::fmod(phase, 2 * 3.14159265358979323846));
  return sea;
}

SeaVertex StaticSeaVertex(const HeightData& tile, int32_t rx, int32_t ry, float t,
                          const SeaSettings& sea) {
  SeaVertex v = Common(tile, rx, ry, sea);
  // The origin's shares come last, so that at the zero origin nothing is rounded otherwise.
  v.texCoord = {0.01f * v.position.x + sea.originTexS, 0.01f * v.position.y + t + sea.originTexT};
  return v;
}

SeaVertex DynamicSeaVertex(const HeightData& tile, int32_t rx, int32_t ry, float t,
                           const SeaSettings& sea) {
  SeaVertex v = Common(tile, rx, ry, sea);
  const float px = v.position.x, py = v.position.y;
  const float waterPhase = t * 1.0f + 0.16f * px + 0.09f * py;
  const float phase = waterPhase * sea.waveSpeed + sea.originPhase;
  const float sa = std::sin(phase), ca = std::cos(phase);
  v.texCoord = {0.01f * px + 0.002f * sa + sea.originTexS,
                0.01f * py + 0.0022f * ca - 0.01f * t + sea.originTexT};
  v.position.z = sea.seaLevel + sea.waveAmplitude * sa * 128;
  return v;
}

void MakeFarSeaOpaque(SeaVertex& v, const SeaOpaqueFar& far) {
  if (!(far.to > far.from)) return;
  const float dx = v.position.x - far.eyeX, dy = v.position.y - far.eyeY;
  const float share =
      std::clamp((std::sqrt(dx * dx + dy * dy) - far.from) / (far.to - far.from), 0.0f, 1.0f);
  if (share > 0) v.colour = WaterColour(v.colour.w + (1 - v.colour.w) * share);
}

TexPoint SeaTexCoordsAt(double x, double y, float t, bool dynamic, int32_t rendererTileSize) {
  // The vertices' own float factor, so that the two do not drift apart far out.
  const double half = double(rendererTileSize / 2), perSample = double(0.01f);
  const double scroll = dynamic ? -double(0.01f * t) : double(t);
  const auto wrap = [](double v) { return float(v - std::floor(v)); };
  return {wrap(std::fmod(perSample * (x + half), 1.0)),
          wrap(std::fmod(perSample * (y + half), 1.0) + scroll)};
}

}  // namespace nesoria
