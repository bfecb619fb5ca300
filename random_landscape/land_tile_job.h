// The one way a land tile is made: a job that takes a grid position, a seed and a recipe (the
// settings of the moment, captured whole) and hands back a product: the finished tile with its
// heights, and its texture as bitmaps, touching no renderer, material library or owner. The
// program's workers, its synchronous schedule and the export tool all run it; where the
// product is adopted, the bitmaps become the renderer library's materials.
//
// Every tile re-seeds the (per-thread) random generator first, so the same job gives the same
// product bit for bit on any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "random_landscape/custom_random_hds.h"
#include "random_landscape/texture_synthesis.h"

namespace nesoria {

// What a tile job makes.
struct LandTileProduct {
  // The tile: standalone, no owner, no renderer; its heights, and its normal and light maps
  // as far as the recipe keeps them (the program's drops them once the texture is painted).
  std::unique_ptr<CustomRandomHDS> tile;
  TileTexture texture;  // one bitmap per renderer tile, not uploaded anywhere
};

// Makes land tile (x, z) from `seed` into `made` on the calling thread: creates the tile in
// made.tile first and then shapes it there, so that its task and progress can be read
// meanwhile (from this thread's yields), and leaves its texture in made.texture. It may be
// called on several threads at once, so it reads nothing that changes.
using LandTileRecipe =
    std::function<void(int32_t x, int32_t z, int32_t seed, LandTileProduct& made)>;

}  // namespace nesoria
