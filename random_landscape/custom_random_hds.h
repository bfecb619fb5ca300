// A landscape backed by one square height map of Size() cells ((Size + 1)^2 points), with
// the matching maps of normals and light. It samples heights at grid points and between
// them under a wrap-around or bounded constraint, serves height data tiles to a terrain
// renderer, and runs the generation steps that shape and paint a land tile: erosion and sea
// levelling, normals and light map, texture synthesis. The heights themselves come from
// BuildHeightField (FractalHDS).
//
// A master is its renderer's own height data source; a slave is one land tile of an endless
// tiled landscape, which owns it, serves the renderer and forwards tile requests to it.
// A standalone map is made away from any renderer (a land tile job, on any thread): it keeps
// what it would set on a renderer and reads it back from itself, and its texture stays in it
// as bitmaps until a renderer's library takes them as materials.
//
// The steps live in their own sources: custom_random_hds.cpp (maps, sampling, serving),
// erosion.cpp, normals.cpp, light_map.cpp and texture_synthesis.cpp.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/base/assertion.h"
#include "random_landscape/base_random_hds.h"
#include "random_landscape/texture_synthesis.h"

namespace nesoria {

class TerrainRenderer;

// Selects the slave constructor: CustomRandomHDS(owner, AsSlave).
struct AsSlaveTag {};
inline constexpr AsSlaveTag AsSlave{};

// Task texts of the generation steps, shown in the program's caption.
inline constexpr const char* cTaskRainErosion = "Rain erosion simulation";
inline constexpr const char* cTaskLifeErosion = "Erosion by life";
inline constexpr const char* cTaskNormals = "Normal computation";
inline constexpr const char* cTaskLightMap = "Light-map computation";
inline constexpr const char* cTaskShadows = "Shadow casting";
inline constexpr const char* cTaskLightSmoothing = "Light-map smoothing";
inline constexpr const char* cTaskTexture = "Texture creation";
// Message of the operations that need a terrain renderer and have none.
inline constexpr const char* cNoTerrainRenderer = "No TerrainRenderer defined";
// Message of the checks that stop a map from being read before SetSize has made one.
inline constexpr const char* cNoHeightMap = "CustomRandomHDS: no height map (Size is 0)";

// Neighbour tables: entries 0..7 are the eight neighbours in ring order (entry k + 4 mod 8
// is opposite entry k), entry 8 the point itself; weights 1 for edge neighbours, 1/1.4142
// for diagonal ones and 2 for the point.
extern const int32_t NeighX[9];
extern const int32_t NeighY[9];
extern const float NeighW[9];

class CustomRandomHDS : public BaseRandomHDS {
public:
  // A master. Land cover on; the built-in painter installed. No map until the first SetSize.
  explicit CustomRandomHDS(Component* owner = nullptr);
  // A slave (a land tile), owned by its tiled landscape.
  CustomRandomHDS(Component* owner, AsSlaveTag);
  // Releases the texture handles of this map's materials and, for a slave, marks its land
  // tile's area dirty in the owner so that the renderer asks for it again.
  ~CustomRandomHDS() override;

  bool IsSlave() const { return slave_; }

  // Stores the renderer (watched: a renderer that goes away is forgotten). A master also
  // becomes its height data source and gives it this map's terrain bounds.
  void SetTerrainRenderer(nesoria::TerrainRenderer* value) override;
  // Installs the wrap-around or bounded constraint; with a renderer, clears (wrap-around) or
  // sets (bounded) its terrain-bounds callback.
  void SetCyclic(bool value) override;

  // Coordinate constraints (S = Size()): clamp into [0, S], or wrap with period S (S itself
  // maps to 0). The wrap is a full modulo, so coordinates below -S land in 0 .. S-1 too
  // (shadow rays reach 1.4 map widths). Both need a map: without one they throw
  // AssertionFailure(cNoHeightMap).
  void BoundaryClamp(int32_t& x, int32_t& y) const {
    NESORIA_ASSERT_MSG(size_ > 0, cNoHeightMap);
    x = x < 0 ? 0 : (x > size_ ? size_ : x);
    y = y < 0 ? 0 : (y > size_ ? size_ : y);
  }
  void BoundaryClamp(float& x, float& y) const;
  void CyclicClamp(int32_t& x, int32_t& y) const {
    x = Wrap(x);
    y = Wrap(y);
  }
  void CyclicClamp(float& x, float& y) const;

  // Height (internal units) at a grid point after the integer constraint. Requires a map.
  float GetHeight(int32_t x, int32_t y) const {
    if (cyclicClamp_)
      CyclicClamp(x, y);
    else
      BoundaryClamp(x, y);
    return height_[x][y];
  }
  float Height(int32_t x, int32_t y) const { return GetHeight(x, y); }
  // Height between grid points by the cell's two triangles (diagonal (ix, iy)-(ix+1, iy+1)).
  // Requires a map.
  float Interpolate(float x, float y) const;
  // 0 at the lowest and 1000 at the highest height of the generated range. Requires a map.
  float StandardisedHeight(int32_t x, int32_t y) const {
    return Standardise(GetHeight(x, y), minHeight_, rangeHeight_);
  }
  // The map's extent in renderer terrain coordinates: (0, S, S, 0).
  void GetTerrainBounds(float& l, float& t, float& r, float& b) const;
  // The renderer's scale; standalone without a renderer, the map's own (what making it would
  // set on a renderer: (1, 1, 1) until its heights set one). Throws
  // std::runtime_error(cNoTerrainRenderer) otherwise.
  Coordinates3f Scale() const;
  // The renderer's tile size, which the texture is cut for; standalone without a renderer,
  // the one this map's size would give a renderer (0 before SetSize). Throws
  // std::runtime_error(cNoTerrainRenderer) otherwise.
  int32_t RendererTileSize() const;

  // Off by default. Standalone, a map without a renderer reads its scale and renderer tile
  // size from itself (Scale, RendererTileSize) and BuildTexture leaves the bitmaps in it
  // (TakeTexture); a renderer, when one is set, is read as before.
  bool Standalone() const { return standalone_; }
  void SetStandalone(bool value) { standalone_ = value; }
  // The bitmaps the last BuildTexture left here (standalone, without a renderer), moved out:
  // empty when there are none.
  TileTexture TakeTexture() { return std::exchange(madeTexture_, {}); }

  // Fills one renderer tile from the map (origin wrapped into the map, material and texture
  // coordinates by the tile material naming scheme, heights rounded to 16 bits). A tile that
  // does not lie inside the map, or a source without a map, ends in hdsNone.
  void StartPreparingData(HeightData* heightData) override;

  // Fills the height map and sets the height range.
  virtual void BuildHeightField() = 0;

  // Sets on the renderer (if any) what making this map sets there: its tile size and texture
  // tiling (and a fractal's scale). For a tile made against another renderer, on another
  // thread, and then handed to this one.
  virtual void FitRenderer();

  // Erosion and sea levelling, in place on the height map (erosion.cpp). Each does nothing
  // without a map.
  void DoErosionByRain();
  void DoErosionByLife();
  void DoErosionBySea();
  void DoSea();
  // Normals of every map point (normals.cpp). Requires a renderer (its scale); nothing to do
  // without a map.
  void BuildNormals();
  // The light map at texture resolution: diffuse, optional shadows and smoothing
  // (light_map.cpp). Requires BuildNormals on the current heights, TextureScale() >= 1 and,
  // for shadows, a renderer. Nothing to do without a map.
  void BuildLightMap();
  // A light map of 1.0 everywhere. Requires TextureScale() >= 1.
  void ClearLightMap();
  // Paints the texture through OnDrawTexture, lit by the light map, as one bitmap per
  // renderer tile with blended seams, and adds them to the renderer's material library
  // under "<Name><i><j>" (texture_synthesis.cpp); a standalone map without a renderer keeps
  // them (TakeTexture). Requires a renderer with a material library or a standalone map,
  // TextureScale() >= 1, and the normal and light maps of the current map.
  void BuildTexture();

  // The terrain area of land tile (x, z) of `size` units a side, right and bottom inclusive,
  // saturated at the int32_t range (tiles at the far edge of the grid).
  static HeightDataSource::Rect LandTileArea(int32_t x, int32_t z, int32_t size);

  // Name of the material of texture tile (i, j): "%s%d%d" of the component name, i and j.
  std::string TileMaterialName(int32_t i, int32_t j) const;

  int32_t Size() const { return size_; }
  float MaxHeight() const { return maxHeight_; }
  float MinHeight() const { return minHeight_; }
  float RangeHeight() const { return rangeHeight_; }
  std::string Task() const override { return task_; }

  // The maps (first index x, second y), for the tiled landscape, tools and tests.
  MapOfSingle& HeightMap() { return height_; }
  const MapOfSingle& HeightMap() const { return height_; }
  MapOfVector& NormalMap() { return normal_; }
  const MapOfVector& NormalMap() const { return normal_; }
  MapOfSingle& LightMap() { return lightMap_; }
  const MapOfSingle& LightMap() const { return lightMap_; }

protected:
  // Sizes the maps to (aSize + 1)^2 points (keeping the overlap), sets the cache budget and
  // the renderer tile size (32 above 32 cells, else the largest power of two not above
  // aSize - 1) and, with a renderer, sets it and the tiles per texture there. Requires 2 <= aSize
  // <= 16384 (std::invalid_argument otherwise; the map is left as it was).
  void SetSize(int32_t aSize);

  // (h - min) / range * 1000, evaluated in double and rounded to single once; the one
  // formula behind StandardisedHeight, so cached values agree with it bit for bit.
  static float Standardise(float h, float minHeight, float rangeHeight) {
    return float((double(h) - double(minHeight)) / double(rangeHeight) * 1000.0);
  }
  // Round(i / n * 100), the progress of step i of n.
  static int32_t Progress(int32_t i, int32_t n) {
    return int32_t(std::lrint(double(i) / double(n) * 100.0));
  }
  // The wrap-around constraint on one coordinate; the common in-map case costs one compare.
  int32_t Wrap(int32_t v) const {
    if (uint32_t(v) < uint32_t(size_)) return v;
    NESORIA_ASSERT_MSG(size_ > 0, cNoHeightMap);
    const int32_t r = v % size_;
    return r < 0 ? r + size_ : r;
  }
  // Highest coordinate that the active integer constraint leaves unchanged: any point whose
  // neighbours all lie in [0, InMapLimit()] can be read without it.
  int32_t InMapLimit() const { return cyclicClamp_ ? size_ - 1 : size_; }

  bool slave_ = false;
  float maxHeight_ = 0;
  float minHeight_ = 0;
  float rangeHeight_ = 0;
  std::string task_;
  // The active constraint (set by SetCyclic): wrap-around when true, else bounded.
  bool cyclicClamp_ = true;
  MapOfSingle height_;
  MapOfSingle lightMap_;
  MapOfVector normal_;
  // Standalone: what the map would set on a renderer, read back without one.
  bool standalone_ = false;
  Coordinates3f ownScale_{1, 1, 1};
  int32_t ownTileSize_ = 0;
  TileTexture madeTexture_;  // BuildTexture's bitmaps, standalone without a renderer

private:
  void Construct();
  // The renderer's tile size and tiles per texture for this map's size.
  void FitRendererTiles();
  // Hands the renderer this map's terrain bounds.
  void InstallTerrainBounds();
};

}  // namespace nesoria
