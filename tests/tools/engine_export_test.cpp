// The pieces of engine exports: size tables, resampling, layer weights, normal maps, plans.
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "tile_export/engine_preset.h"
#include "tile_export/engine_sizes.h"
#include "tile_export/layer_weights.h"
#include "tile_export/normal_map.h"
#include "tile_export/resample.h"
#include "tile_export/shard.h"

namespace nesoria {
namespace {

// NearestSize takes the smallest table entry that is not below the sample count, so 130 samples
// move up from 129 to 257. Above the table it falls back to the last entry, which holds fewer
// samples than asked for: 8193 gives 4097.
TEST(EngineSizes, TheNearestSizeHoldsEverySampleOrIsTheLargest) {
  const struct {
    Engine engine;
    int32_t samples, expected;
  } cases[] = {
      {Engine::kUnity, 129, 129},  {Engine::kUnity, 130, 257},   {Engine::kUnity, 513, 513},
      {Engine::kUnity, 2, 33},     {Engine::kUnity, 8193, 4097}, {Engine::kUnreal, 129, 253},
      {Engine::kUnreal, 505, 505}, {Engine::kUnreal, 513, 1009}, {Engine::kUnreal, 9000, 8129},
      {Engine::kGodot, 385, 513},  {Engine::kBlender, 385, 385},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NearestSize(EngineSizes(c.engine), c.samples), c.expected)
        << EngineName(c.engine) << " " << c.samples;
  // begin and end come from two separate calls, so this works only while EngineSizes hands out
  // views of one lasting table and not a fresh container each time.
  const std::vector<int32_t> unity(EngineSizes(Engine::kUnity).begin(),
                                   EngineSizes(Engine::kUnity).end());
  EXPECT_EQ(unity, (std::vector<int32_t>{33, 65, 129, 257, 513, 1025, 2049, 4097}));
  const std::vector<int32_t> unreal(EngineSizes(Engine::kUnreal).begin(),
                                    EngineSizes(Engine::kUnreal).end());
  EXPECT_EQ(unreal, (std::vector<int32_t>{127, 253, 505, 1009, 2017, 4033, 8129}));
  // Neighbouring tiles share their border sample, so n tiles of s samples span n * (s - 1) + 1.
  // One tile of 505 is too short for 513, and 1009 still fits in two.
  EXPECT_EQ(TilesFor(513, 505), 2);  // 2 tiles of 505 span 1009
  EXPECT_EQ(TilesFor(505, 505), 1);
  EXPECT_EQ(TilesFor(1009, 505), 2);
}

// A ramp and a plane come out exact whether enlarged or shrunk, the corners stay, and no
// sample leaves the source's range (a step gives no overshoot).
TEST(Resample, KeepsARampExactAndAStepWithinItsRange) {
  // Dividing by w - 1 and h - 1 ties the values to the corners and not to the sample spacing, so
  // ramps of different sizes describe the same surface: 7 at the first corner, 707 at the last for
  // slopes 1000 and -300. Both sides need at least two samples.
  const auto ramp = [](int32_t w, int32_t h, double ax, double ay) {
    HeightGrid g(w, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        g.At(x, y) = float(ax * x / (w - 1) + ay * y / (h - 1) + 7);
    return g;
  };
  for (const auto& [from, to] :
       {std::pair{129, 253}, {513, 505}, {513, 129}, {385, 1009}, {129, 129}, {257, 33}}) {
    SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
    const HeightGrid source = ramp(from, from, 1000, -300);
    const HeightGrid out = Resample(source, to, to);
    const HeightGrid expected = ramp(to, to, 1000, -300);
    for (size_t i = 0; i < out.samples.size(); ++i)
      ASSERT_NEAR(out.samples[i], expected.samples[i], 1e-3) << i;
    // The corners are compared exactly, without the tolerance used above: they must be copies of
    // source samples.
    EXPECT_EQ(out.At(0, 0), source.At(0, 0));
    EXPECT_EQ(out.At(to - 1, to - 1), source.At(from - 1, from - 1));
  }
  HeightGrid step(129, 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 129; ++x)
      step.At(x, y) = x < 64 ? -100.0f : 300.0f;
  // One size shrinks the step and one enlarges it. A filter with negative weights could pass -100
  // or 300 next to the jump.
  for (const int32_t to : {33, 253}) {
    const HeightGrid out = Resample(step, to, 3);
    for (float v : out.samples) {
      EXPECT_GE(v, -100.0f);
      EXPECT_LE(v, 300.0f);
    }
  }
}

// A window of the resampled grid made from a window of the source equals that part of the
// whole: what lets tiles and shards be made apart.
TEST(Resample, AWindowEqualsThatPartOfTheWholeBitForBit) {
  // Unequal sides expose swapped axes, and the irregular sine makes a shift by a single sample
  // visible.
  HeightGrid source(385, 257);
  for (size_t i = 0; i < source.samples.size(); ++i)
    source.samples[i] = float(std::sin(double(i) * 0.37) * 500);
  const ResampleAxis xAxis(385, 1009), yAxis(257, 505);
  const HeightGrid whole = ResampleWindow(source, 0, 0, xAxis, yAxis, 0, 0, 1009, 505);
  const int32_t x0 = 300, y0 = 200, w = 400, h = 150;
  // FirstSource and LastSource bound the source samples that the window reads, both ends included,
  // hence the + 1 in the part's size.
  const int32_t sx0 = xAxis.FirstSource(x0), sy0 = yAxis.FirstSource(y0);
  const int32_t sx1 = xAxis.LastSource(x0 + w - 1), sy1 = yAxis.LastSource(y0 + h - 1);
  HeightGrid part(sx1 - sx0 + 1, sy1 - sy0 + 1);
  for (int32_t y = 0; y < part.height; ++y)
    for (int32_t x = 0; x < part.width; ++x)
      part.At(x, y) = source.At(sx0 + x, sy0 + y);
  // The part's origin goes in as sx0, sy0 because the axes keep counting in whole-source samples.
  // Equality is exact so that tiles made apart agree on their shared edge.
  const HeightGrid window = ResampleWindow(part, sx0, sy0, xAxis, yAxis, x0, y0, w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      ASSERT_EQ(window.At(x, y), whole.At(x0 + x, y0 + y)) << x << "," << y;
  // Claiming that the part starts one column later leaves source column sx0 uncovered, which must
  // be refused and not read from outside the part.
  EXPECT_THROW(ResampleWindow(part, sx0 + 1, sy0, xAxis, yAxis, x0, y0, w, h),
               std::invalid_argument);
}

TEST(LayerWeights, SumToExactly255EverywhereWithTheLargestRemainders) {
  // Covers that change every texel, so that most samples see several.
  const int32_t samples = 17, t = 2, texels = (samples - 1) * t;
  std::vector<uint8_t> covers(size_t(texels) * texels);
  for (size_t i = 0; i < covers.size(); ++i)
    covers[i] = uint8_t((i * 7 + i / 5) % cLandCoverCount);
  const auto shares = CoverShares(covers, samples, samples, t);
  // The same count, an enlargement and a reduction. Rounding each weight by itself could miss 255
  // by a unit or more, so every sample's sum is checked.
  for (const int32_t to : {17, 33, 9}) {
    const ResampleAxis axis(samples, to);
    const auto weights = ResampledWeights(shares, 0, 0, axis, axis, 0, 0, to, to);
    for (size_t i = 0; i < size_t(to) * to; ++i) {
      int sum = 0;
      for (const WeightMap& w : weights)
        sum += w[i];
      ASSERT_EQ(sum, 255) << to << " sample " << i;
    }
  }
  // Thirds: 85 each, nothing left over; a half and two quarters: 127.5 and 63.75 twice,
  // 127 + 63 + 63 = 253, the two units left go to the largest remainders, .75 and .75.
  const struct {
    // Both lists are indexed up to cLandCoverCount, so another cover needs another entry in every
    // row.
    std::vector<float> shares;
    std::vector<int> weights;
  } cases[] = {
      {{1 / 3.0f, 1 / 3.0f, 1 / 3.0f, 0, 0, 0}, {85, 85, 85, 0, 0, 0}},
      {{0.5f, 0.25f, 0.25f, 0, 0, 0}, {127, 64, 64, 0, 0, 0}},
      {{0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 255}},
      {{0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0}, {51, 51, 51, 51, 51, 0}},
  };
  for (const auto& c : cases) {
    // One-sample grids feed WeightsOf the shares directly, which tests the rounding without any
    // resampling.
    std::array<HeightGrid, cLandCoverCount> one;
    for (int k = 0; k < cLandCoverCount; ++k)
      one[size_t(k)] = HeightGrid(1, 1, c.shares[size_t(k)]);
    const auto w = WeightsOf(one);
    for (int k = 0; k < cLandCoverCount; ++k)
      EXPECT_EQ(w[size_t(k)][0], c.weights[size_t(k)]) << k;
  }
}

// A slope rising to the north: its normal leans south, which green up shows below 128 and
// green down above; a slope rising to the east leans west, red below 128.
TEST(NormalMap, GreenFollowsTheConvention) {
  HeightGrid north(5, 5), east(5, 5);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      north.At(x, y) = float(y * 10);
      east.At(x, y) = float(x * 10);
    }
  // Heights climb 10 per sample over a spacing of 10, a slope of 1. The centre pixel has
  // neighbours on both sides and stays the centre if rows are flipped, so row order is not tested
  // here.
  const Bitmap24 up = NormalMap(north, 1, 10, 10, NormalGreen::kUp, 0, 0, 5, 5);
  const Bitmap24 down = NormalMap(north, 1, 10, 10, NormalGreen::kDown, 0, 0, 5, 5);
  const Bitmap24 flatEast = NormalMap(east, 1, 10, 10, NormalGreen::kUp, 0, 0, 5, 5);
  // 45 degrees: the normal is (0, -0.707, 0.707).
  EXPECT_EQ(GetGValue(up.Pixel(2, 2)), 37);
  // A component c is stored as (c + 1) / 2 * 255: -0.707 gives 37, 0.707 gives 218 and 0 gives
  // 128. Switching the convention only negates green, turning 37 into 218.
  EXPECT_EQ(GetGValue(down.Pixel(2, 2)), 218);
  EXPECT_EQ(GetRValue(up.Pixel(2, 2)), 128);
  EXPECT_EQ(GetBValue(up.Pixel(2, 2)), 218);
  EXPECT_EQ(GetRValue(flatEast.Pixel(2, 2)), 37);
  EXPECT_EQ(GetGValue(flatEast.Pixel(2, 2)), 128);
}

TEST(PresetPlan, SizesTilesAndRefusals) {
  PresetRequest r;
  r.engine = Engine::kUnreal;
  PresetPlan p = PlanPreset(r, 385, 257);  // a 3 x 2 region
  EXPECT_EQ(p.samplesX, 505);
  EXPECT_EQ(p.samplesY, 505);  // 253 would drop samples
  EXPECT_EQ(PlanPreset(r, 129, 129).samplesX, 253);
  EXPECT_EQ(p.green, NormalGreen::kDown);
  r.engine = Engine::kUnity;
  p = PlanPreset(r, 385, 257);
  EXPECT_EQ(p.samplesX, 513);
  // 257 is itself a Unity size, yet the shorter side also gets 513: the terrain is square, sized
  // by its longer side.
  EXPECT_EQ(p.samplesY, 513);
  EXPECT_EQ(p.splatSamples, 512);
  EXPECT_TRUE(p.r16SouthFirst);
  r.engine = Engine::kUnreal;
  // The request is reused, so its sample count is still unset; only the tile size is added.
  r.tileSamples = 127;
  p = PlanPreset(r, 513, 513);
  EXPECT_EQ(p.tilesX, 5);  // 4 tiles of 126 quads span 505 samples: one more
  EXPECT_EQ(p.samplesX, 5 * 126 + 1);
  EXPECT_EQ(p.FileName("heightmap", ".png", 3, 1), "heightmap_x3_y1.png");
  // Sample rows count from the south while tile rows count from the north, so row 0 of five starts
  // at 504 and row 4 at 0.
  EXPECT_EQ(p.TileY0(0), 4 * 126);  // the first row of tiles is the northernmost
  EXPECT_EQ(p.TileY0(4), 0);
  const struct {
    Engine engine;
    // Zero means the option was not given. A given size must be in the engine's table; it is not
    // rounded up as a derived one is.
    int32_t samples, tileSamples;
    std::string shard;
    const char* refusal;
  } refused[] = {
      {Engine::kUnity, 500, 0, "0/1", "--samples 500: unity takes 33, 65"},
      {Engine::kUnity, 0, 505, "0/1", "--tile-samples goes with --for unreal"},
      {Engine::kUnreal, 505, 505, "0/1", "cannot be combined"},
      {Engine::kUnreal, 0, 500, "0/1", "--tile-samples 500: unreal takes 127"},
      {Engine::kUnreal, 0, 0, "1/2", "--shard splits a tiled export"},
  };
  for (const auto& c : refused) {
    PresetRequest q;
    q.engine = c.engine;
    q.samples = c.samples;
    q.tileSamples = c.tileSamples;
    q.shard = *ParseShard(c.shard);
    try {
      PlanPreset(q, 513, 513);
      // This records a failure without leaving the loop, so the remaining refusals are still
      // tried.
      ADD_FAILURE() << c.refusal;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
    }
  }
}

TEST(Shard, PartsAreInterleavedAndTogetherTakeEveryTileOnce) {
  // The index must be below the count, and nothing may follow the number: "2/2" and "1/2x" both
  // fail.
  for (const char* bad : {"", "1", "2/2", "-1/2", "1/0", "a/2", "1/2x", "/2"})
    EXPECT_FALSE(ParseShard(bad).has_value()) << bad;
  const int32_t n = 3;
  // Twenty tiles do not divide evenly by three, so parts of unequal size are covered too.
  std::vector<int> takers(20, 0);
  for (int32_t i = 0; i < n; ++i) {
    const Shard s = *ParseShard(std::to_string(i) + "/" + std::to_string(n));
    for (int64_t k = 0; k < 20; ++k)
      takers[size_t(k)] += s.Takes(k);
    // Part i takes tile i but not the next one, which rules out contiguous blocks, where part 0
    // would hold both 0 and 1.
    EXPECT_TRUE(s.Takes(i));
    EXPECT_FALSE(s.Takes(i + 1));
  }
  // A count of 0 would be a tile nobody makes, 2 or more one made repeatedly.
  for (int t : takers)
    EXPECT_EQ(t, 1);
}

}  // namespace
}  // namespace nesoria
