// What an export for one engine consists of (--for): samples, tiles, formats and layers.
#include "tile_export/engine_preset.h"

#include <algorithm>
#include <stdexcept>

namespace nesoria {

// Turns a request for one engine, together with the sample counts of the source, into a finished
// PresetPlan. PlanPreset works in a fixed order: it first throws for requests it cannot meet, then
// settles the sample counts of the whole, and only then picks formats and layer maps, because the
// splatmap size is derived from samplesX. The tile methods read the finished plan. Neighbouring
// tiles share their edge samples, so tiles start tileSamples - 1 apart.
int32_t PresetPlan::TileWidth(int32_t) const { return tiled ? tileSamples : samplesX; }
int32_t PresetPlan::TileHeight(int32_t) const { return tiled ? tileSamples : samplesY; }
int32_t PresetPlan::TileX0(int32_t i) const { return tiled ? i * (tileSamples - 1) : 0; }
int32_t PresetPlan::TileY0(int32_t j) const {
  // The tile index j counts from the north but the offset counts from the south, so the order is
  // flipped: with 3 tiles of 127 samples, j = 0 starts at 2 * 126 = 252 and j = 2 at 0.
  return tiled ? (tilesY - 1 - j) * (tileSamples - 1) : 0;
}

std::string PresetPlan::FileName(const std::string& stem, const std::string& extension, int32_t i,
                                 int32_t j) const {
  if (!tiled) return stem + extension;
  return stem + "_x" + std::to_string(i) + "_y" + std::to_string(j) + extension;
}

std::string PresetPlan::HeightExtension(HeightFormat format) const {
  switch (format) {
    case HeightFormat::kR16:
      return r16Extension;
    case HeightFormat::kPng16:
      return ".png";
    case HeightFormat::kExr:
      return ".exr";
  }
  return "";
}

PresetPlan PlanPreset(const PresetRequest& request, int32_t sourceX, int32_t sourceY) {
  PresetPlan plan;
  plan.engine = request.engine;
  plan.sourceX = sourceX;
  plan.sourceY = sourceY;
  const std::span<const int32_t> sizes = EngineSizes(request.engine);
  const std::string engine = EngineName(request.engine);
  // The binary search relies on EngineSizes being in ascending order; an empty list means the
  // engine has no fixed sizes, and only the bounds 2 and 16385 apply.
  const auto taken = [&](int32_t n) {
    return sizes.empty() ? n >= 2 && n <= 16385 : std::binary_search(sizes.begin(), sizes.end(), n);
  };
  const auto sizeList = [&] {
    std::string list;
    for (int32_t n : sizes)
      list += (list.empty() ? "" : ", ") + std::to_string(n);
    return sizes.empty() ? std::string("2 to 16385") : list;
  };
  if (request.samples != 0 && !taken(request.samples))
    throw std::invalid_argument("--samples " + std::to_string(request.samples) + ": " + engine +
                                " takes " + sizeList());
  if (request.tileSamples != 0) {
    if (request.engine != Engine::kUnreal)
      throw std::invalid_argument("--tile-samples goes with --for unreal");
    if (request.samples != 0)
      throw std::invalid_argument("--samples and --tile-samples cannot be combined: give one");
    if (!taken(request.tileSamples))
      throw std::invalid_argument("--tile-samples " + std::to_string(request.tileSamples) +
                                  ": unreal takes " + sizeList());
  }
  if (request.shard.count > 1 && request.tileSamples == 0)
    throw std::invalid_argument("--shard splits a tiled export: give --tile-samples too");

  if (request.tileSamples != 0) {
    plan.tiled = true;
    plan.tileSamples = request.tileSamples;
    plan.tilesX = TilesFor(sourceX, request.tileSamples);
    plan.tilesY = TilesFor(sourceY, request.tileSamples);
    // TilesFor rounds up, so the whole is never smaller than the source: 1025 samples in tiles of
    // 505 need 3 tiles, which span 3 * 504 + 1 = 1513 samples.
    plan.samplesX = plan.tilesX * (request.tileSamples - 1) + 1;
    plan.samplesY = plan.tilesY * (request.tileSamples - 1) + 1;
  } else if (request.samples != 0) {
    plan.samplesX = plan.samplesY = request.samples;
  } else if (request.engine == Engine::kUnreal) {
    // Unreal takes a rectangle: each side its own size.
    plan.samplesX = NearestSize(sizes, sourceX);
    plan.samplesY = NearestSize(sizes, sourceY);
  } else if (request.engine == Engine::kBlender) {
    plan.samplesX = sourceX;
    plan.samplesY = sourceY;
  } else {  // square
    // The longer side decides, so a 1025 x 513 source becomes 1025 x 1025. A side beyond the
    // engine's largest size is brought down to that size.
    plan.samplesX = plan.samplesY = NearestSize(sizes, std::max(sourceX, sourceY));
  }

  switch (request.engine) {
    case Engine::kUnity:
      plan.heights = {HeightFormat::kR16};
      plan.r16SouthFirst = true;
      plan.splatmaps = true;
      // Unity's alphamaps are a power of two a side: one less than the heightmap's 2^n + 1.
      plan.splatSamples = plan.samplesX - 1;
      plan.green = NormalGreen::kUp;
      break;
    case Engine::kUnreal:
      plan.heights = {HeightFormat::kPng16};
      plan.greyWeights = true;
      plan.green = NormalGreen::kDown;
      break;
    case Engine::kGodot:
      plan.heights = {HeightFormat::kR16, HeightFormat::kExr};
      plan.r16Extension = ".raw";
      plan.greyWeights = true;
      plan.splatmaps = true;
      plan.splatSamples = plan.samplesX;
      plan.green = NormalGreen::kUp;
      break;
    case Engine::kBlender:
      plan.heights = {HeightFormat::kExr, HeightFormat::kPng16};
      plan.greyWeights = true;
      plan.green = NormalGreen::kUp;
      plan.textureAndMesh = true;
      break;
  }
  // Applied after the switch, so that a convention given in the request wins over the engine's
  // own.
  if (request.normalGreen) plan.green = *request.normalGreen;
  return plan;
}

}  // namespace nesoria
