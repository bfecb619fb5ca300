// The height map source: construction and destruction, the map's size and constraints,
// sampling, and serving renderer tiles. The generation steps are in erosion.cpp,
// normals.cpp, light_map.cpp and texture_synthesis.cpp.
#include "random_landscape/custom_random_hds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/base/saturating_cast.h"
#include "platform/gl/material_library.h"
#include "terrain/terrain_renderer.h"

namespace nesoria {

const int32_t NeighX[9] = {-1, 0, 1, 1, 1, 0, -1, -1, 0};
const int32_t NeighY[9] = {-1, -1, -1, 0, 1, 1, 1, 0, 0};
// The diagonal weight is the single nearest to 1/1.4142 (0x3F350565).
const float NeighW[9] = {
    float(1 / 1.4142), 1, float(1 / 1.4142), 1, float(1 / 1.4142), 1, float(1 / 1.4142), 1, 2};

namespace {

// The terrain-bounds callback a source hands its renderer. A named type, so that a dying
// source can tell whether the renderer still holds its callback and take it back.
struct TerrainBoundsOf {
  const CustomRandomHDS* source;
  void operator()(float& l, float& t, float& r, float& b) const {
    source->GetTerrainBounds(l, t, r, b);
  }
};

}  // namespace

CustomRandomHDS::CustomRandomHDS(Component* owner) : BaseRandomHDS(owner) { Construct(); }

CustomRandomHDS::CustomRandomHDS(Component* owner, AsSlaveTag) : BaseRandomHDS(owner) {
  slave_ = true;
  Construct();
}

void CustomRandomHDS::Construct() {
  // The base constructor cannot reach this override; no renderer is set yet, so calling it
  // first thing here has the same effect.
  SetCyclic(true);
  texture_.landCover = true;
  SetOnDrawTexture({});
}

CustomRandomHDS::~CustomRandomHDS() {
  StopThread();  // a preparation thread must not read the maps while they go
  landTileInfo_.State = hdsNone;
  height_.Clear();
  lightMap_.Clear();
  normal_.Clear();
  if (terrainRenderer_) {
    // The map's texture materials go with it: their GL textures and the library entries
    // with their images. Keeping the entries would make the library grow for as long as
    // the user flies, and a tile made again at the same place would find stale ones.
    // Best effort: a missing library or material is no error.
    try {
      MaterialLibrary* library = terrainRenderer_->MaterialLibrary();
      const int32_t tile = terrainRenderer_->TileSize();
      if (library && tile > 0) {
        const int32_t tiles = size_ / tile;
        for (int32_t j = 0; j < tiles; ++j)
          for (int32_t i = 0; i < tiles; ++i)
            library->RemoveMaterial(TileMaterialName(i, j));
      }
    } catch (...) {
    }
    // A bounded map's callback would outlive it.
    const auto* bounds = terrainRenderer_->OnGetTerrainBounds().target<TerrainBoundsOf>();
    if (bounds && bounds->source == this) terrainRenderer_->SetOnGetTerrainBounds({});
  }
  if (slave_) {
    if (auto* owner = dynamic_cast<HeightDataSource*>(Owner()))
      owner->MarkDirty(LandTileArea(landTileInfo_.x, landTileInfo_.z, size_));
  }
}

HeightDataSource::Rect CustomRandomHDS::LandTileArea(int32_t x, int32_t z, int32_t size) {
  const int64_t s = size;
  return {SaturateToInt32(x * s), SaturateToInt32(z * s), SaturateToInt32((x + 1) * s - 1),
          SaturateToInt32((z + 1) * s - 1)};
}

void CustomRandomHDS::SetSize(int32_t aSize) {
  if (aSize < 2 || aSize > 16384)
    throw std::invalid_argument(
        "CustomRandomHDS::SetSize: a height map needs 2 to 16384 cells a "
        "side, got " +
        std::to_string(aSize));
  size_ = aSize;
  height_.SetLength(aSize + 1, aSize + 1);
  normal_.SetLength(aSize + 1, aSize + 1);
  SetMaxPoolSize(2 * aSize * aSize);
  FitRendererTiles();
}

void CustomRandomHDS::FitRendererTiles() {
  if (size_ < 2) return;
  int32_t tile = 32;
  if (size_ <= 32) {
    // The quotient is rounded to single first, so that log(8) / log(2) counts as 3.
    const float k = float(std::log(double(size_ - 1)) / std::log(2.0));
    tile = int32_t(1) << int32_t(k);
  }
  ownTileSize_ = TerrainRenderer::RoundedTileSize(tile);
  if (!terrainRenderer_) return;
  terrainRenderer_->SetTileSize(tile);
  terrainRenderer_->SetTilesPerTexture(float(size_ / terrainRenderer_->TileSize()));
}

void CustomRandomHDS::FitRenderer() { FitRendererTiles(); }

void CustomRandomHDS::SetTerrainRenderer(nesoria::TerrainRenderer* value) {
  WatchTerrainRenderer(value);
  if (!value) return;
  if (!slave_) {
    InstallTerrainBounds();
    value->SetHeightDataSource(this);
  }
}

void CustomRandomHDS::SetCyclic(bool value) {
  cyclic_ = value;
  cyclicClamp_ = value;
  if (!terrainRenderer_) return;
  if (value)
    terrainRenderer_->SetOnGetTerrainBounds({});
  else
    InstallTerrainBounds();
}

void CustomRandomHDS::InstallTerrainBounds() {
  terrainRenderer_->SetOnGetTerrainBounds(TerrainBoundsOf{this});
}

void CustomRandomHDS::BoundaryClamp(float& x, float& y) const {
  const float s = float(size_);
  x = x < 0 ? 0 : (x > s ? s : x);
  y = y < 0 ? 0 : (y > s ? s : y);
}

void CustomRandomHDS::CyclicClamp(float& x, float& y) const {
  const int32_t ix = SaturatingTrunc(x), iy = SaturatingTrunc(y);
  x = float(Wrap(ix)) + (x - float(ix));
  y = float(Wrap(iy)) + (y - float(iy));
}

float CustomRandomHDS::Interpolate(float x, float y) const {
  const int32_t ix = SaturatingTrunc(x), iy = SaturatingTrunc(y);
  const double fx = x - float(ix), fy = y - float(iy);  // exact: the fraction of a single
  if (fx > fy) {
    const double h1 = GetHeight(ix + 1, iy), h2 = GetHeight(ix, iy), h3 = GetHeight(ix + 1, iy + 1);
    return float((h2 - h1) * (1 - fx) + h1 + (h3 - h1) * fy);
  }
  const double h1 = GetHeight(ix, iy + 1), h2 = GetHeight(ix + 1, iy + 1), h3 = GetHeight(ix, iy);
  return float((h2 - h1) * fx + h1 + (h3 - h1) * (1 - fy));
}

void CustomRandomHDS::GetTerrainBounds(float& l, float& t, float& r, float& b) const {
  l = 0;
  t = float(size_);
  r = float(size_);
  b = 0;
}

Coordinates3f CustomRandomHDS::Scale() const {
  if (terrainRenderer_) return terrainRenderer_->Scale();
  if (!standalone_) throw std::runtime_error(cNoTerrainRenderer);
  return ownScale_;
}

int32_t CustomRandomHDS::RendererTileSize() const {
  if (terrainRenderer_) return terrainRenderer_->TileSize();
  if (!standalone_) throw std::runtime_error(cNoTerrainRenderer);
  return ownTileSize_;
}

std::string CustomRandomHDS::TileMaterialName(int32_t i, int32_t j) const {
  return Name() + std::to_string(i) + std::to_string(j);
}

void CustomRandomHDS::StartPreparingData(HeightData* heightData) {
  heightData->SetDataState(hdsPreparing);
  const HeightDataType requested = heightData->DataType();
  const int32_t s = size_, n = heightData->Size();
  if (s < 1 || height_.Width() != s + 1 || n < 2) {
    heightData->SetDataState(hdsNone);
    return;
  }
  // The map repeats with period S, so a slave's tiles land in its own map.
  int32_t x0 = heightData->XLeft() % s, y0 = heightData->YTop() % s;
  if (x0 < 0) x0 = (x0 + s) % s;
  if (y0 < 0) y0 = (y0 + s) % s;
  // Heights are copied without constraint, so the tile must lie inside the map.
  if (x0 + n - 1 > s || y0 + n - 1 > s) {
    heightData->SetDataState(hdsNone);
    return;
  }
  heightData->Allocate(hdtSmallInt);

  heightData->SetTextureCoordinatesMode(tcmLocal);
  if (texture_.landCover) {
    // The renderer asks for tiles of its tile size plus one; without a renderer the tile
    // itself says which tile size it was cut for.
    const int32_t tile = terrainRenderer_ ? terrainRenderer_->TileSize() : n - 1;
    heightData->SetMaterialName(TileMaterialName(x0 / tile, y0 / tile));
    const float scale = float(double(s) / double(n - 1));
    heightData->SetTextureCoordinatesScale({scale, scale});
  } else {
    heightData->SetMaterialName(texture_.materialName);
    heightData->SetTextureCoordinatesScale({float(texture_.scale), float(texture_.scale)});
  }

  // Tiles hold 16-bit heights: the most extreme settings can grow peaks beyond them, which
  // are flattened at the limit rather than wrapped round into pits.
  constexpr float cLowest = -32768.0f, cHighest = 32767.0f;
  int16_t* const* raster = heightData->SmallIntRaster();
  for (int32_t r = 0; r < n; ++r) {
    int16_t* row = raster[r];
    for (int32_t c = 0; c < n; ++c)
      row[c] = int16_t(std::lrint(std::clamp(height_[x0 + c][y0 + r], cLowest, cHighest)));
  }
  heightData->SetHeightMin(std::clamp(minHeight_, cLowest, cHighest));
  heightData->SetHeightMax(std::clamp(maxHeight_, cLowest, cHighest));
  heightData->SetDataState(hdsReady);
  if (requested != hdtSmallInt) heightData->SetDataType(requested);
}

}  // namespace nesoria
