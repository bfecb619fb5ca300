// Texture synthesis of a land tile: every texel's land cover comes from the painter
// callback (position, interpolated height, normal), is lit by the light map, the light
// colour and the ambient light, and lands in one 24-bit bitmap per renderer tile. The seams
// between neighbouring bitmaps are blended, and each bitmap becomes a texture material in
// the renderer's material library under the tile material name, or, for a standalone map
// without renderer, stays in the map as its TileTexture.
//
// The painter is called in a fixed order (tile rows, tile columns, pixel rows, pixel
// columns), because painters draw random numbers and a tile is reproduced from its seed.
#include "random_landscape/texture_synthesis.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/gl/material_library.h"
#include "platform/image/jpeg.h"
#include "platform/jobs/message_pump.h"
#include "random_landscape/custom_random_hds.h"
#include "terrain/terrain_renderer.h"

namespace nesoria {

Color32 MeanColor(Color32 color1, Color32 color2) {
  const auto mean = [](uint8_t a, uint8_t b) { return uint8_t((unsigned(a) + unsigned(b)) >> 1); };
  return RGB(mean(GetRValue(color1), GetRValue(color2)), mean(GetGValue(color1), GetGValue(color2)),
             mean(GetBValue(color1), GetBValue(color2)));
}

RGBTriple MakeRGBTriple(const Vector4f& color) {
  const auto byte = [](float c) { return uint8_t(std::lrint(double(c) * 255.0)); };
  return {byte(color.z), byte(color.y), byte(color.x)};
}

Bitmap24 TileTexture::Whole() const {
  if (parts.empty()) return {};
  const int32_t side = parts.front().Width();
  for (const Bitmap24& part : parts)
    if (part.Width() != side || part.Height() != side)
      throw std::runtime_error("TileTexture: parts of unequal sides");
  if (parts.size() != size_t(tiles) * size_t(tiles))
    throw std::runtime_error("TileTexture: not " + std::to_string(tiles) + " parts a side");
  Bitmap24 whole(tiles * side, tiles * side, Bitmap24::Uninitialised{});
  for (int32_t j = 0; j < tiles; ++j)
    for (int32_t i = 0; i < tiles; ++i) {
      const Bitmap24& part = *Part(i, j);
      for (int32_t y = 0; y < side; ++y)
        std::memcpy(whole.ScanLine(j * side + y) + size_t(i) * size_t(side) * 3, part.ScanLine(y),
                    size_t(side) * 3);
    }
  return whole;
}

std::unique_ptr<LibMaterial> LandTileMaterial(std::string name, Bitmap24 image) {
  auto material = std::make_unique<LibMaterial>(std::move(name));
  material->SetTextureImage(std::move(image));
  material->SetWrap(TextureWrap::twNone);
  material->SetFrontEmission({1, 1, 1, 1});
  return material;
}

std::vector<std::unique_ptr<LibMaterial>> LandTileMaterials(const CustomRandomHDS& tile,
                                                            TileTexture texture) {
  if (texture.tiles < 0 || texture.parts.size() != size_t(texture.tiles) * size_t(texture.tiles))
    throw std::runtime_error("land tile " + tile.Name() + ": its texture is not " +
                             std::to_string(texture.tiles) + " parts a side");
  std::vector<std::unique_ptr<LibMaterial>> materials;
  materials.reserve(texture.parts.size());
  for (int32_t j = 0; j < texture.tiles; ++j)
    for (int32_t i = 0; i < texture.tiles; ++i)
      materials.push_back(LandTileMaterial(
          tile.TileMaterialName(i, j),
          std::move(texture.parts[size_t(j) * size_t(texture.tiles) + size_t(i)])));
  return materials;
}

void CustomRandomHDS::BuildTexture() {
  MaterialLibrary* library = nullptr;
  if (terrainRenderer_) {
    library = terrainRenderer_->MaterialLibrary();
    if (!library)
      throw std::runtime_error("BuildTexture: the terrain renderer has no material library");
  } else if (!standalone_) {
    throw std::runtime_error(cNoTerrainRenderer);
  }
  const int32_t t = texture_.scale, s = size_;
  if (t < 1)
    throw std::invalid_argument("BuildTexture: TextureScale must be at least 1, got " +
                                std::to_string(t));
  if (s < 1 || height_.Width() != s + 1) return;
  if (normal_.Width() != s + 1 || normal_.Height() != s + 1)
    throw std::logic_error("BuildTexture: the normal map is missing; run BuildNormals first");
  if (lightMap_.Width() != (s + 1) * t || lightMap_.Height() != (s + 1) * t)
    throw std::logic_error(
        "BuildTexture: the light map does not match the map and TextureScale; run "
        "BuildLightMap or ClearLightMap first");

  const int32_t tileSize = RendererTileSize();
  const int32_t nbTiles = s / tileSize, side = tileSize * t;
  task_ = cTaskTexture;
  taskProgress_ = 0;
  // A copy: a painter set during a yield takes effect with the next texture.
  const OnDrawTextureEvent painter = texture_.painter;
  const Vector4f lightColor = lighting_.color;
  const float ambient = ambientLight_;
  // Part (xx, yy) at bmp[yy * nbTiles + xx], TileTexture's order; dropped by an exception.
  std::vector<Bitmap24> bmp(size_t(nbTiles) * size_t(nbTiles));
  const auto tile = [&](int32_t xx, int32_t yy) -> Bitmap24& {
    return bmp[size_t(yy) * size_t(nbTiles) + size_t(xx)];
  };

  for (int32_t yy = 0; yy < nbTiles; ++yy) {
    taskProgress_ = Progress(yy, nbTiles);
    ProcessMessages();
    const int32_t y0 = yy * side;
    for (int32_t xx = 0; xx < nbTiles; ++xx) {
      const int32_t x0 = xx * side;
      Bitmap24& bitmap = tile(xx, yy) = Bitmap24(side, side);
      for (int32_t y = 0; y < side; ++y) {
        uint8_t* line = bitmap.ScanLine(y);
        const int32_t texelY = y0 + y, j = texelY / t;
        const float mapY = float(double(texelY) / double(t));
        for (int32_t x = 0; x < side; ++x) {
          const int32_t texelX = x0 + x, i = texelX / t;
          const double z = Interpolate(float(double(texelX) / double(t)), mapY);
          ProcessMessages();
          const Vector4f cover = painter(*this, texelX, texelY, z, normal_[i][j]);
          ProcessMessages();
          Vector4f shade = lightColor * lightMap_[texelX][texelY];
          ProcessMessages();
          shade = Modulate(shade, cover);
          ProcessMessages();
          shade = shade + cover * ambient;
          ProcessMessages();
          // Only an upper bound: the light cannot be brighter than white.
          if (shade.x > 1.0f) shade.x = 1.0f;
          if (shade.y > 1.0f) shade.y = 1.0f;
          if (shade.z > 1.0f) shade.z = 1.0f;
          const RGBTriple pixel = MakeRGBTriple(shade);
          uint8_t* p = line + size_t(x) * 3;
          p[0] = pixel.blue;
          p[1] = pixel.green;
          p[2] = pixel.red;
        }
      }
    }
  }

  // Seams between a tile and its right and lower neighbours, right first in each step. The
  // last tile row and column take part only as partners, so the seams along them stay as
  // painted, and nothing is blended across the texture's outer border.
  for (int32_t yy = 0; yy + 1 < nbTiles; ++yy)
    for (int32_t xx = 0; xx + 1 < nbTiles; ++xx) {
      Bitmap24& here = tile(xx, yy);
      Bitmap24& right = tile(xx + 1, yy);
      Bitmap24& below = tile(xx, yy + 1);
      for (int32_t k = 0; k < side; ++k) {
        Color32 c = MeanColor(here.Pixel(side - 1, k), right.Pixel(0, k));
        here.SetPixel(side - 1, k, c);
        right.SetPixel(0, k, c);
        c = MeanColor(here.Pixel(k, side - 1), below.Pixel(k, 0));
        here.SetPixel(k, side - 1, c);
        below.SetPixel(k, 0, c);
      }
    }

  if (!library) {
    madeTexture_ = {nbTiles, tileSize, std::move(bmp)};
    return;
  }
  for (int32_t yy = 0; yy < nbTiles; ++yy)
    for (int32_t xx = 0; xx < nbTiles; ++xx)
      library->AdoptMaterial(LandTileMaterial(TileMaterialName(xx, yy), std::move(tile(xx, yy))));
}

}  // namespace nesoria
