// Makes land tiles exactly as the program makes them, without a window: by the tile job of its
// own archipelago (land_tile_job.h), configured as the program configures it, painting with the
// painter it is given; no renderer and no material library. A TileMaker belongs to one thread:
// the exporter gives each worker its own, and since every tile re-seeds the (per-thread)
// random generator first, a tile made on a worker equals the same tile made on the main
// thread, bit for bit.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archipelago/land_cover_painter.h"
#include "archipelago/settings_model.h"
#include "platform/image/bitmap.h"
#include "random_landscape/land_tile_job.h"
#include "random_landscape/landscape_types.h"
#include "tile_export/export_area.h"

namespace nesoria {

class NesoriaLandscape;

// A land tile as the exporter takes it.
struct MadeTile {
  HeightGrid heights;  // the tile's map, (Size + 1)^2 samples
  Bitmap24 texture;    // first row southernmost; empty unless asked for
  // The land cover of every texel (LandCover values), in the texture's order; empty unless
  // asked for (and painted by a cover painter).
  std::vector<uint8_t> covers;
  std::string name;  // "Land_p3n12_"
  int32_t fractalSeed = 0;
  int32_t amplitude = 0;
  float roughness = 0;
};

class TileMaker {
public:
  // `painter` paints every texel (an empty one: the landscape's built-in painter). It may be
  // shared between makers on several threads if it draws only from the random generator
  // (per thread) and reads nothing that changes. `worldSeed` is the world the tile seeds and
  // the open sea come from (0: the program's default world).
  explicit TileMaker(OnDrawTextureEvent painter = {}, int32_t worldSeed = 0);
  ~TileMaker();
  TileMaker(const TileMaker&) = delete;
  TileMaker& operator=(const TileMaker&) = delete;

  // Makes the tiles from now on with `settings`' world seed, generation settings and ambient
  // light, as the program makes them with those settings (its view settings play no part).
  // Without it, the program's defaults.
  void SetSettings(const WorldSettings& settings);

  // Paints the tiles made from now on with `painter` (empty: the built-in one).
  void SetPainter(OnDrawTextureEvent painter);
  // Paints them with the program's land-cover painter, which can also tell the cover of each
  // texel. Paints exactly as ProgramPainter over the same painter.
  void SetCoverPainter(std::shared_ptr<const LandCoverPainter> painter);

  // The program's archipelago, configured.
  const NesoriaLandscape& Landscape() const { return *land_; }
  // Tile seed of grid position (x, z).
  int32_t TileSeed(int32_t x, int32_t z) const;
  // Open sea where the program, started at its start position, shows open sea.
  bool ShowsOpenSea(int32_t x, int32_t z) const;

  // Generates the land tile at (x, z) from `seed` (normally TileSeed(x, z)) in the program's
  // order of steps. The texture, and the covers (with a cover painter), are copied out only
  // when asked for.
  MadeTile Make(int32_t x, int32_t z, int32_t seed, bool withTexture, bool withCovers = false);

  // Border depth of the islands (sea level less the sea's transparency depth), internal units.
  float BorderDepth() const;
  float SeaLevel() const;  // internal units
  int32_t LandTileSize() const;
  int32_t TextureScale() const;
  // The world scale of the tiles made (as the program draws them).
  WorldScale Scale() const;

private:
  std::unique_ptr<NesoriaLandscape> land_;
  LandTileRecipe recipe_;  // the landscape's, made at the first tile after a change
  std::vector<uint8_t>* covers_ = nullptr;  // where the texels' covers go while a tile is made
  int32_t coverSide_ = 0;                   // texels a side of that tile
};

// The program's land-cover painter over `images` at the program's thresholds for `settings`
// (the highest amplitude moves them; nullopt: the defaults'), shareable by makers on several
// threads.
std::shared_ptr<const LandCoverPainter> ProgramCoverPainter(
    LandCoverImages images, const std::optional<WorldSettings>& settings = std::nullopt);
// The same painter as a texture event.
OnDrawTextureEvent ProgramPainter(LandCoverImages images,
                                  const std::optional<WorldSettings>& settings = std::nullopt);

}  // namespace nesoria
