// What the map shows: the grid around the camera, held tiles, islands to come, open sea.
#include "app/overlays/map_model.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "app/world/window_pump.h"
#include "archipelago/cover_colours.h"
#include "random_landscape/tiled_landscape.h"

namespace nesoria {

namespace {

// Writes four bytes, the last fully opaque. The clamp keeps a channel outside 0 to 1 from wrapping
// round in the byte; 0.74 becomes 188.7 and so 189.
void PutColour(uint8_t* texel, Vector4f c) {
  auto channel = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  texel[0] = channel(c.x);
  texel[1] = channel(c.y);
  texel[2] = channel(c.z);
  texel[3] = 255;
}

// The hatching runs diagonally across the whole picture, continued from one position to the
// next.
Vector4f IslandToComeColour(int32_t tx, int32_t ty) {
  return (tx + ty) % 6 < 2 ? cIslandToComeHatchColour : cIslandToComeColour;
}

}  // namespace

MapGrid ClassifyAround(const TiledRndLandscape& land, int32_t centreX, int32_t centreZ,
                       int32_t radius) {
  // A negative radius counts as 0, a grid of one cell. With radius 2 about (5, 7) the side is 5,
  // west is 3 and north is 9, and the last row has z = 5.
  radius = std::max(radius, 0);
  MapGrid grid;
  grid.side = 2 * radius + 1;
  grid.west = centreX - radius;
  grid.north = centreZ + radius;
  grid.cells.resize(size_t(grid.side) * size_t(grid.side));
  // These pointers are borrowed from the landscape, so the grid must not be painted after a tile
  // in it has been destroyed.
  grid.tiles.assign(grid.cells.size(), nullptr);
  // The held tiles by position, looked up once rather than once per cell.
  std::map<std::pair<int32_t, int32_t>, const CustomRandomHDS*> held;
  for (const auto& tile : land.LandTiles()) {
    const LandTileRecord& info = tile->LandTileInfo();
    // Tiles still being made are left out and so show as islands to come.
    if (info.State == hdsReady) held.emplace(std::pair{info.x, info.z}, tile.get());
  }
  KeepingRandomState([&] {
    // Without a density test no position counts as open sea.
    const IsDefaultTileEvent& isDefault = land.IsDefaultTile();
    for (int32_t row = 0; row < grid.side; ++row)
      for (int32_t col = 0; col < grid.side; ++col) {
        const int32_t x = grid.west + col, z = grid.north - row;
        const size_t i = size_t(row) * size_t(grid.side) + size_t(col);
        // A land tile held at an open-sea position is never served to the renderer (the
        // starting tile is made whatever the density test says): the view shows sea there.
        if (isDefault && isDefault(x, z)) {
          grid.cells[i] = MapCell::OpenSea;
          continue;
        }
        const auto it = held.find({x, z});
        if (it != held.end()) {
          grid.cells[i] = MapCell::LandTile;
          grid.tiles[i] = it->second;
        } else {
          grid.cells[i] = MapCell::IslandToCome;
        }
      }
  })();
  return grid;
}

MapImage PaintMap(const MapGrid& grid, int32_t texelsPerTile, const MapColouring& colouring) {
  const int32_t p = std::max(texelsPerTile, 1);
  MapImage image;
  image.width = image.height = grid.side * p;
  image.rgba.resize(size_t(image.width) * size_t(image.height) * 4);
  for (int32_t row = 0; row < grid.side; ++row)
    for (int32_t col = 0; col < grid.side; ++col) {
      const size_t cell = size_t(row) * size_t(grid.side) + size_t(col);
      const CustomRandomHDS* tile = grid.tiles[cell];
      const int32_t s = tile ? tile->Size() : 0;
      // A tile of s steps a side has s + 1 heights a side. A tile whose map has another width is
      // hatched like an island to come instead of being indexed.
      const bool heights = tile && s > 0 && tile->HeightMap().Width() == s + 1;
      for (int32_t j = 0; j < p; ++j)
        for (int32_t i = 0; i < p; ++i) {
          const int32_t tx = col * p + i, ty = row * p + j;
          uint8_t* texel = &image.rgba[(size_t(ty) * size_t(image.width) + size_t(tx)) * 4];
          Vector4f c;
          if (grid.cells[cell] == MapCell::OpenSea) {
            c = cDeepSeaColour;
          } else if (grid.cells[cell] == MapCell::IslandToCome || !heights) {
            c = IslandToComeColour(tx, ty);
          } else {
            // The texel's centre within the tile; its first row is the tile's north edge.
            const int32_t hx = std::min(int32_t((i + 0.5) * s / p), s);
            const int32_t hz = std::min(int32_t((p - j - 0.5) * s / p), s);
            const float above =
                (tile->HeightMap()[hx][hz] - tile->InternalSeaLevel()) / VerticalScalingFactor;
            c = CoverColourByHeight(above, colouring.seaTransparency, colouring.thresholds);
          }
          PutColour(texel, c);
        }
    }
  return image;
}

TerrainPoint MapScreenToTerrain(const MapFrame& f, float sx, float sy) {
  const float cx = f.left + f.size / 2, cy = f.top + f.size / 2;
  return {f.centreX + double((sx - cx) * f.unitsPerPixel),
          f.centreZ - double((sy - cy) * f.unitsPerPixel)};
}

void MapTerrainToScreen(const MapFrame& f, TerrainPoint p, float& sx, float& sy) {
  const float cx = f.left + f.size / 2, cy = f.top + f.size / 2;
  sx = cx + float(p.x - f.centreX) / f.unitsPerPixel;
  sy = cy - float(p.z - f.centreZ) / f.unitsPerPixel;
}

// The left and top edges belong to the square, the right and bottom ones do not, so a frame of
// size 0 contains no point.
bool MapContains(const MapFrame& f, float sx, float sy) {
  return sx >= f.left && sy >= f.top && sx < f.left + f.size && sy < f.top + f.size;
}

}  // namespace nesoria
