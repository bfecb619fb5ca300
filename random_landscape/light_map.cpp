// The light map of a height map at texture resolution (TextureScale texels per cell along
// each axis): the diffuse term |normal . light| per map point, optionally points in the
// shadow of the ground along the light (a fixed-length march), optionally smoothed in place
// by a 3 x 3 weighted filter. Or, with lighting off, full light everywhere.
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/jobs/message_pump.h"
#include "random_landscape/custom_random_hds.h"

namespace nesoria {

namespace {

// Sum of the nine filter weights, 6 + 4 / 1.4142.
constexpr double cFilterWeight = 8.82845424975251;

void RequireTextureScale(int32_t t, const char* step) {
  if (t < 1)
    throw std::invalid_argument(std::string(step) + ": TextureScale must be at least 1, got " +
                                std::to_string(t));
}

void FillBlock(MapOfSingle& map, int32_t x0, int32_t y0, int32_t t, float value) {
  for (int32_t a = 0; a < t; ++a) {
    float* column = map[x0 + a] + y0;
    for (int32_t b = 0; b < t; ++b)
      column[b] = value;
  }
}

// s + a * w, rounded to single. A weight of 1 or 2 makes the product exact and the single
// addition rounds exactly as the double one would; the diagonal weight needs the double.
inline float AddWeighted1(float s, float a) { return s + a; }
inline float AddWeighted2(float s, float a) { return s + a * 2.0f; }
inline float AddWeightedD(float s, float a) {
  return float(double(s) + double(a) * double(NeighW[0]));
}

}  // namespace

void CustomRandomHDS::BuildLightMap() {
  const int32_t s = size_;
  if (s == 0) return;
  RequireTextureScale(texture_.scale, "BuildLightMap");
  if (normal_.Width() != s + 1 || normal_.Height() != s + 1)
    throw std::logic_error("BuildLightMap: the normal map is missing; run BuildNormals first");
  task_ = cTaskLightMap;
  taskProgress_ = 0;
  const int32_t t = texture_.scale, side = (s + 1) * t;
  lightMap_.SetLength(side, side);

  // From the ground towards the light.
  const Vector4f d = lighting_.direction;
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  Vector4f light{-(d.x / length), -(d.y / length), -(d.z / length), -0.0f};

  for (int32_t i = 0; i <= s; ++i) {
    taskProgress_ = Progress(i, s);
    for (int32_t j = 0; j <= s; ++j) {
      ProcessMessages();
      // A slope facing away is as bright as its mirror image; only shadows darken it.
      const float shade = std::fabs(Dot(normal_[i][j], light));
      FillBlock(lightMap_, i * t, j * t, t, shade);
    }
  }

  if (lighting_.shadows) {
    task_ = cTaskShadows;
    taskProgress_ = 0;
    const Coordinates3f scale = Scale();
    light.x = light.x * scale.x;
    light.y = light.y * VerticalScalingFactor / scale.y;
    light.z = light.z * scale.z;
    const int32_t steps = int32_t(std::lrint(s * 1.4));
    for (int32_t j = 0; j <= s; ++j) {
      taskProgress_ = Progress(j, s);
      for (int32_t i = 0; i <= s; ++i) {
        if (!(lightMap_[i * t][j * t] > 0)) continue;
        const float px = float(i), py = height_[i][j], pz = float(j);
        // The ray starts two steps out and runs its whole length unless it meets the
        // ground; the ground is sampled at rounded coordinates through the constraint, so a
        // cyclic map casts shadows across its edges.
        for (int32_t k = 2; k <= steps; ++k) {
          const float qx = px + float(k) * light.x, qy = py + float(k) * light.y,
                      qz = pz + float(k) * light.z;
          const float x = float(std::lrint(qx)), z = float(std::lrint(qz));
          if (Interpolate(x, z) > qy) {
            ProcessMessages();
            FillBlock(lightMap_, i * t, j * t, t, 0);
            break;
          }
        }
      }
    }
  }

  if (lighting_.smoothing) {
    task_ = cTaskLightSmoothing;
    taskProgress_ = 0;
    const int32_t h = side - 1;  // highest texel index; the border is never changed
    for (int32_t m = 1; m <= t - 1; ++m) {
      taskProgress_ = Progress(m, t);
      for (int32_t y = 1; y <= h - 1; ++y) {
        // A window over columns x-1, x, x+1 at rows y-1, y, y+1. The filter works in place:
        // row y-1 and texel (x-1, y) already hold this pass's values.
        float a0 = lightMap_[0][y - 1], a1 = lightMap_[0][y], a2 = lightMap_[0][y + 1];
        float b0 = lightMap_[1][y - 1], b1 = lightMap_[1][y], b2 = lightMap_[1][y + 1];
        for (int32_t x = 1; x <= h - 1; ++x) {
          ProcessMessages();
          const float* next = lightMap_[x + 1] + (y - 1);
          const float c0 = next[0], c1 = next[1], c2 = next[2];
          // The neighbours in table order, then the texel itself (weight 2).
          float sum = float(double(a0) * double(NeighW[0]));
          sum = AddWeighted1(sum, b0);
          sum = AddWeightedD(sum, c0);
          sum = AddWeighted1(sum, c1);
          sum = AddWeightedD(sum, c2);
          sum = AddWeighted1(sum, b2);
          sum = AddWeightedD(sum, a2);
          sum = AddWeighted1(sum, a1);
          sum = AddWeighted2(sum, b1);
          const float value = float(double(sum) / cFilterWeight);
          lightMap_[x][y] = value;
          a0 = b0;
          a1 = value;
          a2 = b2;
          b0 = c0;
          b1 = c1;
          b2 = c2;
        }
      }
    }
  }
}

void CustomRandomHDS::ClearLightMap() {
  RequireTextureScale(texture_.scale, "ClearLightMap");
  const int32_t side = (size_ + 1) * texture_.scale;
  lightMap_.SetLength(side, side);
  lightMap_.Fill(1.0f);
}

}  // namespace nesoria
