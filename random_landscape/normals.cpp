// Normals of a height map: at every point the mean of the four face normals of the
// triangles around it, each the normalised cross product of the edges to two axial
// neighbours. The mean is not renormalised, so points on ridges, in pits and on uneven
// ground get shorter normals and come out darker in the light map.
#include "platform/jobs/message_pump.h"
#include "platform/math/vector_types.h"
#include "random_landscape/custom_random_hds.h"

namespace nesoria {

void CustomRandomHDS::BuildNormals() {
  task_ = cTaskNormals;
  const int32_t s = size_;
  if (s < 1 || height_.Width() != s + 1) return;
  const Coordinates3f scale = Scale();
  const float k = scale.y / VerticalScalingFactor;  // height units to the cell's units
  normal_.SetLength(s + 1, s + 1);
  const int32_t limit = InMapLimit();
  for (int32_t i = 0; i <= s; ++i) {
    taskProgress_ = Progress(i, s);
    const bool columnInside = i >= 1 && i + 1 <= limit;
    for (int32_t j = 0; j <= s; ++j) {
      ProcessMessages();
      const float h0 = height_[i][j];
      float right, left, ahead, behind;  // heights at (i+1, j), (i-1, j), (i, j+1), (i, j-1)
      if (columnInside && j >= 1 && j + 1 <= limit) {
        right = height_[i + 1][j];
        left = height_[i - 1][j];
        ahead = height_[i][j + 1];
        behind = height_[i][j - 1];
      } else {
        right = GetHeight(i + 1, j);
        left = GetHeight(i - 1, j);
        ahead = GetHeight(i, j + 1);
        behind = GetHeight(i, j - 1);
      }
      const Vector3f toRight{scale.x, k * (right - h0), 0};
      const Vector3f toLeft{-scale.x, k * (left - h0), 0};
      const Vector3f toAhead{0, k * (ahead - h0), scale.z};
      const Vector3f toBehind{0, k * (behind - h0), -scale.z};
      // Each pair is crossed so that the face normal points up (its y is scale.x * scale.z).
      const Vector3f face1 = Normalize(Cross(toAhead, toRight));
      const Vector3f face2 = Normalize(Cross(toLeft, toAhead));
      const Vector3f face3 = Normalize(Cross(toBehind, toLeft));
      const Vector3f face4 = Normalize(Cross(toRight, toBehind));
      const Vector3f mean = (face1 + face2 + face3 + face4) * 0.25f;
      normal_[i][j] = {mean.x, mean.y, mean.z, 0};
    }
  }
}

}  // namespace nesoria
