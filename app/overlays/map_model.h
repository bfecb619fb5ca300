// What the map (M) shows, computed without a window: the grid positions around the camera,
// each a land tile the landscape holds, an island still to come, or open sea (the landscape's
// density test decides the last two, one test per position); the picture of that grid, held
// land tiles drawn from their heights and coloured by height like the land-cover painter; and
// the geometry between the map's square on the screen and terrain coordinates.
//
// North (terrain +z, the way the camera looks at start-up) is up and terrain +x is to the
// right: the archipelago as seen from high above.
#pragma once

#include <cstdint>
#include <vector>

#include "archipelago/land_cover_painter.h"
#include "platform/math/vector_types.h"

namespace nesoria {

class CustomRandomHDS;
class TiledRndLandscape;

enum class MapCell : uint8_t { LandTile, IslandToCome, OpenSea };

// Islands to come are sand-grey, hatched with a darker tone; open sea is the deep sea's colour.
inline constexpr Vector4f cIslandToComeColour{0.74f, 0.71f, 0.58f, 1};
inline constexpr Vector4f cIslandToComeHatchColour{0.50f, 0.47f, 0.36f, 1};

// The square of grid positions within `radius` of a centre, classified.
struct MapGrid {
  int32_t west = 0, north = 0;  // grid x of the first column, grid z of the first row
  int32_t side = 0;             // positions per side, 2 * radius + 1
  // Row by row from the north (z = north, north - 1, ...), each from the west.
  std::vector<MapCell> cells;
  // The held land tile of each LandTile cell; nullptr elsewhere.
  std::vector<const CustomRandomHDS*> tiles;

  MapCell At(int32_t column, int32_t row) const { return cells[size_t(row) * side + column]; }
};

// Classifies every position within `radius` (0 or more) of (centreX, centreZ) as the view
// shows it: open sea where the density test (IsDefaultTile) says so, even if a land tile is
// held there (the renderer is never served one); a land tile where `land` holds a finished
// one; an island to come elsewhere. One density test per position. Runs with the
// random generator's state kept (restored afterwards): the map may be drawn in the middle of a land
// tile's generation, which must go on drawing the numbers it would have drawn without it.
MapGrid ClassifyAround(const TiledRndLandscape& land, int32_t centreX, int32_t centreZ,
                       int32_t radius);

// RGBA pixels, 8 bits a channel, rows from the top.
struct MapImage {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

// What colours the map needs from the landscape and the painter.
struct MapColouring {
  float seaTransparency = 10;  // property units: deep sea from this depth on
  LandCoverThresholds thresholds;
};

// The grid's picture, `texelsPerTile` (1 or more) texels per grid position: land tiles from
// their heights, islands to come hatched, open sea deep blue.
MapImage PaintMap(const MapGrid& grid, int32_t texelsPerTile, const MapColouring& colouring);

// The map's square on the screen and the terrain it shows.
struct MapFrame {
  float left = 0, top = 0, size = 0;  // screen pixels
  double centreX = 0, centreZ = 0;    // terrain point at the square's centre (double: far out)
  float unitsPerPixel = 1;            // terrain units per screen pixel
};

struct TerrainPoint {
  double x = 0, z = 0;
};

// The terrain point under screen point (sx, sy), and back.
TerrainPoint MapScreenToTerrain(const MapFrame& frame, float sx, float sy);
void MapTerrainToScreen(const MapFrame& frame, TerrainPoint p, float& sx, float& sy);
// Whether screen point (sx, sy) lies on the map's square.
bool MapContains(const MapFrame& frame, float sx, float sy);

}  // namespace nesoria
