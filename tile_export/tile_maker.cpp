// The tile maker: land tiles made exactly as the program makes them, without a window.
#include "tile_export/tile_maker.h"

#include "archipelago/archipelago_configuration.h"
#include "platform/base/scope_exit.h"
#include "random_landscape/nesoria_landscape.h"

namespace nesoria {

// Drives one landscape object to turn a grid position and a seed into heights, texture, covers and
// the numbers they came from. The setters change the landscape and drop the cached recipe, which
// Make takes afresh when it finds none. Make and the painter that SetCoverPainter installs share
// covers_ and coverSide_: the painter records a texel's cover only while Make has covers_ pointing
// at its result.
TileMaker::TileMaker(OnDrawTextureEvent painter, int32_t worldSeed)
    : land_(std::make_unique<NesoriaLandscape>()) {
  ConfigureArchipelago(*land_);
  land_->SetWorldSeed(worldSeed);
  SetPainter(std::move(painter));
}

void TileMaker::SetSettings(const WorldSettings& settings) {
  ApplyGenerationSettings(settings, *land_);
  // Land tiles keep an ambient light of their own: the program sets the settings' on each.
  land_->SetLandTileAmbientLight(settings.ambient);
  // A recipe taken earlier came from the landscape before this change, so it is dropped.
  recipe_ = {};
}

void TileMaker::SetPainter(OnDrawTextureEvent painter) {
  land_->SetOnDrawTexture(std::move(painter));  // empty: the built-in painter
  recipe_ = {};
}

void TileMaker::SetCoverPainter(std::shared_ptr<const LandCoverPainter> painter) {
  recipe_ = {};
  // The lambda captures `this` to reach covers_ and coverSide_, so it must not outlive this maker;
  // its own shared pointer keeps the painter alive.
  land_->SetOnDrawTexture(
      [this, painter](BaseRandomHDS& sender, int32_t x, int32_t y, double z, const Vector4f& n) {
        const LandCover cover = painter->PickCover(sender, z, n);
        // Null when no covers were asked for; the colour is the same either way. At side 256,
        // texel (3, 2) goes to 2 * 256 + 3 = 515.
        if (covers_) (*covers_)[size_t(y) * size_t(coverSide_) + size_t(x)] = uint8_t(cover);
        return painter->CoverColour(cover, x, y);
      });
}

TileMaker::~TileMaker() = default;

int32_t TileMaker::TileSeed(int32_t x, int32_t z) const { return land_->LandTileSeed(x, z); }

bool TileMaker::ShowsOpenSea(int32_t x, int32_t z) const {
  // Qualified, because the plain name would find this two-argument member instead of the free
  // function.
  return nesoria::ShowsOpenSea(*land_, x, z);
}

MadeTile TileMaker::Make(int32_t x, int32_t z, int32_t seed, bool withTexture, bool withCovers) {
  MadeTile made;
  if (withCovers) {
    // Set before the recipe runs, as the painter indexes with it unchecked: size 128 at scale 2
    // gives 256 a side, 65536 covers.
    coverSide_ = LandTileSize() * TextureScale();
    made.covers.assign(size_t(coverSide_) * size_t(coverSide_), uint8_t(LandCover::kSand));
    covers_ = &made.covers;
  }
  // Also runs when making the tile throws, so covers_ never keeps pointing into a result that is
  // gone.
  const ScopeExit stopRecording([this] { covers_ = nullptr; });
  // Made as the program's workers make its tiles.
  if (!recipe_) recipe_ = land_->CurrentRecipe();
  LandTileProduct product;
  recipe_(x, z, seed, product);
  // Throws std::bad_cast if the tile is of another type.
  const auto& tile = dynamic_cast<const FractalHDS&>(*product.tile);
  made.heights = GridOfMap(tile.HeightMap());
  if (withTexture) made.texture = product.texture.Whole();
  made.name = tile.Name();
  made.fractalSeed = tile.Seed();
  made.amplitude = tile.Amplitude();
  made.roughness = tile.Roughness();
  return made;
}

float TileMaker::BorderDepth() const {
  return land_->InternalSeaLevel() - land_->InternalSeaTransparency();
}

float TileMaker::SeaLevel() const { return land_->InternalSeaLevel(); }
int32_t TileMaker::LandTileSize() const { return land_->LandTileSize(); }
int32_t TileMaker::TextureScale() const { return land_->TextureScale(); }

WorldScale TileMaker::Scale() const {
  // Every land tile sets the renderer's scale from its size: the same for all.
  return WorldScaleOf(FractalScale(LandTileSize()));
}

std::shared_ptr<const LandCoverPainter> ProgramCoverPainter(
    LandCoverImages images, const std::optional<WorldSettings>& settings) {
  auto painter = std::make_shared<LandCoverPainter>();
  painter->SetImages(std::move(images));
  NesoriaLandscape configured;
  ConfigureArchipelago(configured);
  // Has to precede the next line, which derives the thresholds from this temporary landscape.
  if (settings) ApplyGenerationSettings(*settings, configured);  // as the program does
  painter->SetThresholds(ArchipelagoCoverThresholds(configured));
  return painter;
}

OnDrawTextureEvent ProgramPainter(LandCoverImages images,
                                  const std::optional<WorldSettings>& settings) {
  std::shared_ptr<const LandCoverPainter> painter =
      ProgramCoverPainter(std::move(images), settings);
  // Holding the shared pointer by value lets the event outlive this call; its copies share one
  // painter.
  return [painter](BaseRandomHDS& sender, int32_t x, int32_t y, double z, const Vector4f& n) {
    return painter->OnDrawTexture(sender, x, y, z, n);
  };
}

}  // namespace nesoria
