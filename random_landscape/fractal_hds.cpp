// The fractal landscape: a height map source whose heights come from middle-point
// displacement (fractal_middle_point.cpp) over a map of 2^Depth cells a side.
#include "random_landscape/fractal_hds.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "terrain/terrain_renderer.h"

namespace nesoria {

FractalHDS::FractalHDS(Component* owner) : CustomRandomHDS(owner) { Init(); }

FractalHDS::FractalHDS(Component* owner, AsSlaveTag) : CustomRandomHDS(owner, AsSlave) { Init(); }

void FractalHDS::Init() {
  SetDepth(4);
  sea_.enabled = true;
  SetAmplitude(50);
  roughness_ = 0.4f;
}

void FractalHDS::SetAmplitude(int32_t value) {
  amplitude_ = value;
  minHeight_ = float(-double(value) / 2 * VerticalScalingFactor);
  maxHeight_ = -minHeight_;
  rangeHeight_ = float(double(value) * VerticalScalingFactor);
}

void FractalHDS::SetDepth(int32_t value) {
  if (value < 1 || value > 14)
    throw std::invalid_argument("FractalHDS::SetDepth: depth must be 1 to 14, got " +
                                std::to_string(value));
  depth_ = value;
  SetSize(int32_t(std::lrint(std::pow(2.0, value))));
}

void FractalHDS::BuildHeightField() {
  FractalMiddlePointHDS(depth_, seed_, amplitude_, roughness_, cyclic_, height_, minHeight_,
                        maxHeight_);
  rangeHeight_ = maxHeight_ - minHeight_;
  ownScale_ = FractalScale(size_);
  // Every land tile built sets the shared renderer's scale again.
  if (terrainRenderer_)
    terrainRenderer_->SetScale(ownScale_);
  else if (!standalone_)
    throw std::runtime_error(cNoTerrainRenderer);
}

void FractalHDS::FitRenderer() {
  CustomRandomHDS::FitRenderer();
  if (terrainRenderer_) terrainRenderer_->SetScale(FractalScale(size_));
}

Coordinates3f FractalScale(int32_t size) { return {1, 1, float(size) / VerticalScalingFactor}; }

}  // namespace nesoria
