// Tests of height tiles: allocation, sample types and conversions, heights and normals.
#include "terrain/height_data.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "terrain/height_data_source.h"

namespace nesoria {
namespace {

// A standalone ready tile (no owner) with samples of `type` filled from `values`, row-major.
template <typename T>
std::unique_ptr<HeightData> MakeTile(HeightDataType type, int size, const std::vector<T>& values) {
  // The null owner is what lets tests destroy the tile directly, since Free refuses a tile that
  // has one.
  auto tile = std::make_unique<HeightData>(nullptr, 0, 0, size, type);
  tile->Allocate(type);
  // The copy length comes from `values`, not from the block, so T must be the sample type that
  // `type` names and `values` must hold at most size * size entries. A longer vector would write
  // past the block.
  std::memcpy(type == hdtByte       ? static_cast<void*>(tile->ByteData())
              : type == hdtSmallInt ? static_cast<void*>(tile->SmallIntData())
                                    : static_cast<void*>(tile->SingleData()),
              values.data(), values.size() * sizeof(T));
  // A new tile starts as hdsQueued. Without this step HeightMin would answer 0 instead of looking
  // at the samples.
  tile->SetDataState(hdsReady);
  return tile;
}

TEST(HeightData, CreationAllocatesNothingAndSetsDefaults) {
  HeightData tile(nullptr, 3, -4, 33, hdtSmallInt);
  EXPECT_EQ(tile.DataState(), hdsQueued);
  EXPECT_EQ(tile.DataSize(), 0);
  EXPECT_EQ(tile.SmallIntRaster(), nullptr);
  EXPECT_EQ(tile.TextureCoordinatesMode(), tcmWorld);
  EXPECT_EQ(tile.TextureCoordinatesScale().s, 1);
  EXPECT_EQ(tile.HeightMax(), cHeightNotComputed);
  EXPECT_FALSE(tile.Dirty());
}

TEST(HeightData, RowTablePointsIntoTheBlock) {
  auto tile = MakeTile<int16_t>(hdtSmallInt, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  // Nine samples of two bytes each make 18 bytes. The raster is indexed [y][x] while
  // SmallIntHeight takes (x, y), so both reads below reach row-major index 1 * 3 + 2 = 5, which
  // holds 6.
  EXPECT_EQ(tile->DataSize(), 18);
  EXPECT_EQ(tile->SmallIntRaster()[1][2], 6);  // row y = 1, column x = 2
  EXPECT_EQ(tile->SmallIntHeight(2, 1), 6);
  EXPECT_EQ(tile->ByteRaster(), nullptr);
  EXPECT_EQ(tile->SingleRaster(), nullptr);
}

TEST(HeightData, AllocateRefusesSecondBlockAndDefaultType) {
  HeightData tile(nullptr, 0, 0, 4, hdtDefault);
  // The refused call leaves the tile without a block, which is why the hdtSingle allocation after
  // it still succeeds.
  EXPECT_THROW(tile.Allocate(hdtDefault), AssertionFailure);
  tile.Allocate(hdtSingle);
  try {
    tile.Allocate(hdtByte);
    FAIL();
  } catch (const AssertionFailure& e) {
    EXPECT_STREQ(e.what(), "Assertion failure");
  }
}

TEST(HeightData, AllocateRefusesABlockItsSizeFieldCannotCount) {
  // 65536^2 single samples are 2^34 bytes: DataSize, 32 bits, would wrap to 0.
  for (auto [size, type] : {std::pair{65536, hdtSingle}, std::pair{46341, hdtByte}}) {
    // The second pair sits just past the signed limit: 46341^2 is 2147488281 bytes, 4634 more than
    // an int32_t can hold, while 46340^2 would still fit. A refused call must leave size and type
    // as they were.
    HeightData tile(nullptr, 0, 0, size, hdtDefault);
    EXPECT_THROW(tile.Allocate(type), AssertionFailure) << size;
    EXPECT_EQ(tile.DataSize(), 0);
    EXPECT_EQ(tile.DataType(), hdtDefault);
  }
  HeightData tile(nullptr, 0, 0, 1000, hdtDefault);
  tile.Allocate(hdtSingle);
  EXPECT_EQ(tile.DataSize(), 4000000);
}

TEST(HeightData, ByteSamplesReadAsScaledHeights) {
  // A byte b stands for the height (b - 128) * 128. So 0 gives -16384, 255 gives 127 * 128 =
  // 16256, and neighbouring bytes lie 128 apart.
  auto tile = MakeTile<uint8_t>(hdtByte, 2, {0, 255, 128, 129});
  EXPECT_EQ(tile->Height(0, 0), -16384);
  EXPECT_EQ(tile->Height(1, 0), 16256);
  EXPECT_EQ(tile->Height(0, 1), 0);
  EXPECT_EQ(tile->Height(1, 1), 128);
}

// Samples of all types are written as float, which holds every 8-bit and 16-bit integer exactly,
// so the comparisons need no tolerance.
struct Conversion {
  const char* label;
  HeightDataType from, to;
  std::vector<float> in;   // input samples, as values of `from`
  std::vector<float> out;  // expected samples, as values of `to`
};

// Builds a 2 x 2 tile, so `v` must have four values. They are cast to the sample type, so inputs
// for the integer types have to be in range already.
std::unique_ptr<HeightData> TileOf(HeightDataType type, const std::vector<float>& v) {
  switch (type) {
    case hdtByte:
      return MakeTile<uint8_t>(type, 2,
                               {uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), uint8_t(v[3])});
    case hdtSmallInt:
      return MakeTile<int16_t>(type, 2,
                               {int16_t(v[0]), int16_t(v[1]), int16_t(v[2]), int16_t(v[3])});
    default:
      return MakeTile<float>(type, 2, v);
  }
}

// `i` is a row-major index into a 2 x 2 tile: 2 means column 0, row 1. The type is read from the
// tile at the time of the call, so after a conversion this reads the new samples.
float SampleAs(const HeightData& t, int i) {
  switch (t.DataType()) {
    case hdtByte:
      return t.ByteHeight(i % 2, i / 2);
    case hdtSmallInt:
      return t.SmallIntHeight(i % 2, i / 2);
    default:
      return t.SingleHeight(i % 2, i / 2);
  }
}

TEST(HeightData, ConversionsBetweenAllTypes) {
  // Going to byte, a height is divided by 128 and then raised by 128: -1 / 128 is 0, giving 128,
  // and 16384 / 128 + 128 = 256 wraps to 0. A single is rounded before the division: 255.5 becomes
  // 256, then 2 + 128 = 130, where cutting off the fraction would have given 129.
  const std::vector<Conversion> cases = {
      {"byte->small", hdtByte, hdtSmallInt, {0, 255, 128, 1}, {-16384, 16256, 0, -16256}},
      {"byte->single", hdtByte, hdtSingle, {0, 255, 128, 1}, {-16384, 16256, 0, -16256}},
      // div truncates toward zero; no clamping: 16384 wraps to byte 0.
      {"small->byte", hdtSmallInt, hdtByte, {-16384, 16256, -1, 16384}, {0, 255, 128, 0}},
      {"small->single", hdtSmallInt, hdtSingle, {-5, 7, 32767, -32768}, {-5, 7, 32767, -32768}},
      // ties to even, then wrap to 16 bits.
      {"single->small",
       hdtSingle,
       hdtSmallInt,
       {127.5f, 126.5f, -2.5f, 32768},
       {128, 126, -2, -32768}},
      {"single->byte", hdtSingle, hdtByte, {-16384, 16256.4f, -1.4f, 255.5f}, {0, 255, 128, 130}},
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE(c.label);
    auto tile = TileOf(c.from, c.in);
    tile->SetDataType(c.to);
    EXPECT_EQ(tile->DataType(), c.to);
    const int bytes = c.to == hdtByte ? 1 : c.to == hdtSmallInt ? 2 : 4;
    // The block must be resized along with the type, and only the row table of the new type may
    // remain, or a reader could reach samples through the wrong type.
    EXPECT_EQ(tile->DataSize(), 4 * bytes);
    EXPECT_EQ(tile->ByteRaster() != nullptr, c.to == hdtByte);
    EXPECT_EQ(tile->SmallIntRaster() != nullptr, c.to == hdtSmallInt);
    EXPECT_EQ(tile->SingleRaster() != nullptr, c.to == hdtSingle);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(SampleAs(*tile, i), c.out[i]) << "sample " << i;
  }
}

TEST(HeightData, ByteToSmallIntAndBackIsLossless) {
  // Each byte value occurs once in the 16 x 16 tile. The way back loses nothing because (b - 128)
  // * 128 is a multiple of 128: byte 1 becomes -16256, and -16256 / 128 + 128 is 1 again.
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i)
    all[i] = uint8_t(i);
  auto tile = MakeTile<uint8_t>(hdtByte, 16, all);
  tile->SetDataType(hdtSmallInt);
  tile->SetDataType(hdtByte);
  EXPECT_EQ(std::memcmp(tile->ByteData(), all.data(), 256), 0);
}

TEST(HeightData, InPlaceNarrowingOnALargeTileKeepsEverySample) {
  // Large enough that an in-place pass writing ahead of its reads would show.
  const int n = 65;
  // The values are whole and within -10000 to 9999, so neither rounding nor wrapping alters them.
  // As 37 and 20000 share no factor, all 4225 are different, and a sample taken from a wrong index
  // cannot pass unnoticed.
  std::vector<float> values(n * n);
  for (int i = 0; i < n * n; ++i)
    values[i] = float((i * 37) % 20000 - 10000);
  auto tile = MakeTile<float>(hdtSingle, n, values);
  tile->SetDataType(hdtSmallInt);
  for (int i = 0; i < n * n; ++i)
    ASSERT_EQ(tile->SmallIntData()[i], int16_t(values[i]));
}

TEST(HeightData, DefaultTypeOrNoneStateChangesNoSamples) {
  auto tile = MakeTile<int16_t>(hdtSmallInt, 2, {1, 2, 3, 4});
  tile->SetDataType(hdtDefault);
  EXPECT_EQ(tile->DataType(), hdtSmallInt);
  // In this state SetDataType only records the new type. Type and block then disagree: DataType
  // says single while the four samples are still 16-bit.
  tile->SetDataState(hdsNone);
  tile->SetDataType(hdtSingle);
  EXPECT_EQ(tile->DataType(), hdtSingle);
  EXPECT_EQ(tile->DataSize(), 8);  // still the 16-bit block
  EXPECT_NE(tile->SmallIntRaster(), nullptr);
}

TEST(HeightData, ConvertingATileWithoutSamplesFails) {
  HeightData tile(nullptr, 0, 0, 4, hdtDefault);
  // The state has to be hdsReady here, because with hdsNone the type would just be recorded and
  // nothing would throw.
  tile.SetDataState(hdsReady);
  EXPECT_THROW(tile.SetDataType(hdtSmallInt), AssertionFailure);
}

TEST(HeightData, SampleAccessIsBoundsChecked) {
  auto tile = MakeTile<int16_t>(hdtSmallInt, 2, {1, 2, 3, 4});
  EXPECT_THROW(tile->SmallIntHeight(2, 0), AssertionFailure);
  EXPECT_THROW(tile->SmallIntHeight(0, -1), AssertionFailure);
  // Position (0, 0) is within the size of this tile, so the error comes from the absent samples
  // and not from the bounds.
  HeightData none(nullptr, 0, 0, 2, hdtDefault);
  EXPECT_THROW(none.Height(0, 0), AssertionFailure);
}

// Worked through at (0.75, 0.25): start from corner (1,0) = 10, go 0.25 towards (0,0) for -2.5 and
// 0.25 towards (1,1) for +7.5, which makes 15. On the diagonal both triangles give the same
// height, 20 at the centre, so the surface has no step there.
TEST(HeightData, InterpolatedHeightUsesTheCellsTwoTriangles) {
  // Heights: (0,0)=0 (1,0)=10 (0,1)=20 (1,1)=40, and a third row/column to stay in range.
  auto tile = MakeTile<float>(hdtSingle, 3, {0, 10, 0, 20, 40, 0, 0, 0, 0});
  EXPECT_FLOAT_EQ(tile->InterpolatedHeight(1, 1), 40);  // a sample itself
  EXPECT_FLOAT_EQ(tile->InterpolatedHeight(0, 0), 0);
  // Upper-right triangle (fx > fy): corners (1,0), (0,0), (1,1).
  EXPECT_FLOAT_EQ(tile->InterpolatedHeight(0.75f, 0.25f),
                  10 + (0 - 10) * 0.25f + (40 - 10) * 0.25f);
  // Diagonal uses the lower-left triangle: (0,1), (1,1), (0,0).
  EXPECT_FLOAT_EQ(tile->InterpolatedHeight(0.5f, 0.5f), 20 + (40 - 20) * 0.5f + (0 - 20) * 0.5f);
  // Column 2 is the last one, so a cell starting there would need samples from column 3.
  EXPECT_THROW(tile->InterpolatedHeight(2, 0.5f), AssertionFailure);  // x = Size - 1, fy > 0
  // Far outside, even beyond the int32_t range: the same checked error.
  for (float x : {1e12f, -1e12f, 3e9f})
    EXPECT_THROW(tile->InterpolatedHeight(x, 0.5f), AssertionFailure) << x;
  // The samples are still allocated, but the state decides: a tile in hdsNone answers 0 without
  // reading them.
  tile->SetDataState(hdsNone);
  EXPECT_EQ(tile->InterpolatedHeight(0.5f, 0.5f), 0);
}

TEST(HeightData, HeightMinIsComputedOnceAndOnlyForReadyTiles) {
  auto tile = MakeTile<int16_t>(hdtSmallInt, 2, {5, -7, 3, 9});
  EXPECT_EQ(tile->HeightMin(), -7);
  // Changing samples after the first HeightMin call does not refresh the minimum, so code that
  // edits a tile cannot rely on it afterwards.
  tile->SmallIntData()[0] = -100;
  EXPECT_EQ(tile->HeightMin(), -7);  // kept, not recomputed

  auto bytes = MakeTile<uint8_t>(hdtByte, 2, {200, 100, 150, 250});
  EXPECT_EQ(bytes->HeightMin(), (100 - 128) * 128);

  HeightData queued(nullptr, 0, 0, 2, hdtSmallInt);
  // Merely asking too early fixes the answer at 0: the samples of -50 filled in below never show.
  // Ask for the minimum only once the tile is ready.
  EXPECT_EQ(queued.HeightMin(), 0);
  queued.Allocate(hdtSmallInt);
  std::fill_n(queued.SmallIntData(), 4, int16_t(-50));
  queued.SetDataState(hdsReady);
  EXPECT_EQ(queued.HeightMin(), 0);  // stays 0 once set

  auto provided = MakeTile<int16_t>(hdtSmallInt, 2, {5, -7, 3, 9});
  // A minimum set from outside is taken as it is, with no check against the samples, whose real
  // minimum is -7.
  provided->SetHeightMin(-1000);
  EXPECT_EQ(provided->HeightMin(), -1000);
}

TEST(HeightData, NormalUsesCentralDifferencesInsideAndOneSidedAtEdges) {
  // A ramp rising 2 per sample along x, flat along y.
  std::vector<float> ramp;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      ramp.push_back(float(2 * x));
  auto tile = MakeTile<float>(hdtSingle, 3, ramp);
  // The height difference is not divided by the distance it spans, so the same ramp gives 4 - 0 =
  // 4 inside and 2 - 0 = 2 at the edge. With 1 as the vertical part, the lengths to divide by are
  // sqrt(17) and sqrt(5).
  const Vector3f inside = tile->Normal(1, 1, {1, 1, 1});
  const Vector3f edge = tile->Normal(0, 1, {1, 1, 1});
  EXPECT_NEAR(inside.x, 4 / std::sqrt(17.0f), 1e-6);  // two samples apart: dx = 4
  EXPECT_NEAR(edge.x, 2 / std::sqrt(5.0f), 1e-6);     // one sample apart: dx = 2
  EXPECT_NEAR(inside.y, 0, 1e-6);
  const Vector3f scaled = tile->Normal(1, 1, {0.5f, 1, 0.5f});  // dx * sx * sz = 1
  EXPECT_NEAR(scaled.x, 1 / std::sqrt(2.0f), 1e-6);
}

TEST(HeightData, OverlapsAreaWithInclusiveRightAndBottom) {
  // With 33 samples from 0 the tile covers 0 to 32 on both axes. An area starting at 33 misses it,
  // while one that only touches sample 0 or 32 counts as overlapping.
  HeightData tile(nullptr, 0, 0, 33, hdtSmallInt);
  EXPECT_FALSE(tile.OverlapsArea({33, 0, 40, 10}));
  EXPECT_TRUE(tile.OverlapsArea({-10, -10, 0, 0}));
  EXPECT_TRUE(tile.OverlapsArea({32, 32, 32, 32}));
  EXPECT_FALSE(tile.OverlapsArea({-10, 33, 50, 50}));
}

TEST(HeightData, UseCountReleaseAndDirty) {
  HeightData tile(nullptr, 0, 0, 2, hdtSmallInt);
  tile.RegisterUse();
  tile.RegisterUse();
  tile.Release();
  EXPECT_EQ(tile.UseCounter(), 1);
  tile.Release();
  tile.Release();  // at zero it stays zero
  EXPECT_EQ(tile.UseCounter(), 0);
  EXPECT_GT(tile.ReleaseTimeStamp(), 40000);  // a date-time after 2009
  tile.RegisterUse();
  // Marking dirty drops the registered use, taking the count from 1 to 0. A holder that still
  // calls Release afterwards does no harm, as the count stops at zero.
  tile.MarkDirty();
  EXPECT_TRUE(tile.Dirty());
  EXPECT_EQ(tile.UseCounter(), 0);
  tile.RegisterUse();
  // Only the change from clean to dirty resets the count, so a use registered on an already dirty
  // tile survives.
  tile.MarkDirty();  // second call changes nothing
  EXPECT_EQ(tile.UseCounter(), 1);
}

TEST(HeightData, FreeingATileThatStillHasAnOwnerOrUsersFails) {
  HeightDataSource source;
  auto tile = std::make_unique<HeightData>(&source, 0, 0, 2, hdtSmallInt);
  try {
    HeightData::Free(tile);
    FAIL();
  } catch (const AssertionFailure& e) {
    EXPECT_STREQ(e.what(), "You should *not* free a HeightData, use \"Release\" instead");
  }
  // Free takes the caller's pointer by reference and checks before letting go, so a refused call
  // leaves the tile with the caller.
  ASSERT_NE(tile, nullptr);  // still alive
  // With the owner gone, the entry in Users is the only remaining reason for the next refusal.
  tile->SetOwner(nullptr);
  tile->Users().push_back({});
  EXPECT_THROW(HeightData::Free(tile), AssertionFailure);
  tile->Users().clear();
  HeightData::Free(tile);
  EXPECT_EQ(tile, nullptr);
}

TEST(HeightData, DestructionNotifiesAndStopsItsThread) {
  struct FakeThread : HeightDataThread {
    using HeightDataThread::HeightDataThread;
    // Has no value until the test sets it, which must happen before the tile is freed, because
    // TerminateAndWait writes through it.
    bool* stopped;
    void TerminateAndWait() override { *stopped = true; }
  };
  bool notified = false, stopped = false;
  auto tile = std::make_unique<HeightData>(nullptr, 0, 0, 2, hdtSmallInt);
  FakeThread thread(tile.get());
  thread.stopped = &stopped;
  tile->SetThread(&thread);
  // The address is kept apart because Free empties `tile`, and the callback needs something to
  // compare its sender with while the tile is being destroyed.
  HeightData* raw = tile.get();
  tile->SetOnDestroy([&](HeightData* sender) { notified = sender == raw; });
  HeightData::Free(tile);
  EXPECT_TRUE(notified);
  EXPECT_TRUE(stopped);
}

}  // namespace
}  // namespace nesoria
