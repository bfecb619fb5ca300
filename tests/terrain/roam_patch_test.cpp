// Tests of ROAM patches: variances, splits, precision, shared borders and full coverage.
#include "terrain/roam_patch.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/assertion.h"
#include "terrain/height_data.h"

namespace nesoria {
namespace {

using HeightFn = std::function<int16_t(int x, int y)>;  // grid coordinates

std::unique_ptr<HeightData> MakeTile(int xLeft, int yTop, int p, const HeightFn& h) {
  auto tile = std::make_unique<HeightData>(nullptr, xLeft, yTop, p + 1, hdtSmallInt);
  tile->Allocate(hdtSmallInt);
  for (int y = 0; y <= p; ++y)
    for (int x = 0; x <= p; ++x)
      tile->SmallIntRaster()[y][x] = h(xLeft + x, yTop + y);
  tile->SetDataState(hdsReady);
  return tile;
}

// Rough, deterministic hills with detail at every scale.
int16_t Rough(int x, int y) {
  const double v = 3000 * std::sin(x * 0.21) * std::cos(y * 0.17) +
                   900 * std::sin(x * 1.3 + y * 0.7) + 300 * std::cos(x * 2.9 - y * 3.1);
  return int16_t(std::lround(v));
}

struct Buffers {
  AffineVectorList vertices;
  IntegerList indices;
  TexPointList texCoords;
  explicit Buffers(int p) {
    vertices.SetCapacity(2 * (p + 1) * (p + 1));
    texCoords.SetCapacity(2 * (p + 1) * (p + 1));
  }
};

// The triangles a bintree patch emits, as grid-coordinate vertex triples.
using Tri = std::array<std::pair<int, int>, 3>;
std::vector<Tri> Triangles(ROAMPatch& patch, Buffers& b) {
  patch.RenderROAM(b.vertices, b.indices, b.texCoords);
  const int x0 = patch.HeightData()->XLeft(), y0 = patch.HeightData()->YTop();
  std::vector<Tri> tris;
  for (int i = 0; i < b.indices.Count(); i += 3) {
    Tri t;
    for (int k = 0; k < 3; ++k) {
      const Vector3f v = b.vertices[b.indices[i + k]];
      t[k] = {x0 + int(v.x), y0 + int(v.y)};
    }
    tris.push_back(t);
  }
  return tris;
}

class RoamTest : public ::testing::Test {
protected:
  void SetUp() override { SetROAMTrianglesCapacity(65536); }
  void TearDown() override { SetROAMTrianglesCapacity(0); }
};

TEST_F(RoamTest, VariancesOfACentralSpikeScaleByLevel) {
  // P = 8: the bound is 64 and level 0 shifts right by 3, levels 1-2 by 3 and 4.
  auto tile = MakeTile(0, 0, 8, [](int x, int y) { return int16_t(x == 4 && y == 4 ? 100 : 0); });
  ROAMPatch patch;
  patch.SetHeightData(tile.get());
  patch.ComputeVariance(1);
  EXPECT_EQ(patch.MaxDepth(), 64);
  ASSERT_GT(patch.TLVariance().size(), 4u);
  EXPECT_EQ(patch.TLVariance()[1], 25600u >> 3);  // the spike is the root's midpoint
  EXPECT_EQ(patch.TLVariance()[2], 12800u >> 3);  // subtree maximum, from node 4
  EXPECT_EQ(patch.TLVariance()[4], 12800u >> 4);
  EXPECT_EQ(patch.BRVariance()[1], 25600u >> 3);
  // Precision divides: 4x the precision, a quarter of the variance (before the shift).
  patch.ComputeVariance(4);
  EXPECT_EQ(patch.TLVariance()[1], 6400u >> 3);
}

TEST_F(RoamTest, BoundIsTheLeastPowerOfFourCoveringTheCells) {
  for (auto [p, bound] :
       std::vector<std::pair<int, int>>{{8, 64}, {16, 256}, {32, 1024}, {64, 4096}}) {
    auto tile = MakeTile(0, 0, p, Rough);
    ROAMPatch patch;
    patch.SetHeightData(tile.get());
    patch.ComputeVariance(20);
    EXPECT_EQ(patch.MaxDepth(), bound) << p;
  }
}

TEST_F(RoamTest, FlatTileIsTwoTrianglesOnFourVertices) {
  auto tile = MakeTile(0, 0, 32, [](int, int) { return int16_t(77); });
  ROAMPatch patch;
  patch.SetHeightData(tile.get());
  patch.ComputeVariance(20);
  EXPECT_EQ(patch.TLVariance().size(), 2u);
  EXPECT_EQ(patch.BRVariance().size(), 2u);
  patch.ResetTessellation();
  patch.SetObserverPosition({16, 16, 1});
  patch.Tesselate();
  EXPECT_EQ(ROAMTrianglesUsed(), 2);
  Buffers b(32);
  patch.RenderROAM(b.vertices, b.indices, b.texCoords);
  EXPECT_EQ(b.vertices.Count(), 4);
  EXPECT_EQ(b.indices.Count(), 6);
  // Corners in emission order, with the tile's height.
  const std::vector<std::pair<int, int>> corners = {{0, 0}, {32, 0}, {0, 32}, {32, 32}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(b.vertices[i].x, corners[i].first);
    EXPECT_EQ(b.vertices[i].y, corners[i].second);
    EXPECT_EQ(b.vertices[i].z, 77);
  }
}

TEST_F(RoamTest, FullResolutionStripForP8) {
  auto tile = MakeTile(0, 0, 8, Rough);
  ROAMPatch patch;
  patch.SetHeightData(tile.get());
  Buffers b(8);
  patch.RenderAsStrips(b.vertices, b.indices, b.texCoords);
  EXPECT_EQ(b.vertices.Count(), 81);
  ASSERT_EQ(b.indices.Count(), 158);
  // The non-degenerate triangles of the strip are exactly the 2 x 64 half cells.
  std::set<std::set<int>> halves;
  int degenerate = 0;
  for (int i = 2; i < b.indices.Count(); ++i) {
    std::set<int> t = {b.indices[i - 2], b.indices[i - 1], b.indices[i]};
    if (t.size() < 3) {
      ++degenerate;
      continue;
    }
    halves.insert(t);
  }
  EXPECT_EQ(halves.size(), 128u);
  EXPECT_EQ(int(halves.size()) + degenerate, 158 - 2);
  for (const auto& t : halves) {  // each is a half cell: spans one cell in x and y
    int minx = 99, maxx = -1, miny = 99, maxy = -1;
    for (int i : t) {
      minx = std::min(minx, i % 9), maxx = std::max(maxx, i % 9);
      miny = std::min(miny, i / 9), maxy = std::max(maxy, i / 9);
    }
    EXPECT_EQ(maxx - minx, 1);
    EXPECT_EQ(maxy - miny, 1);
  }
}

TEST_F(RoamTest, EmissionAppliesOffsetAndTextureTransform) {
  auto tile = MakeTile(0, 0, 8, [](int, int) { return int16_t(5); });
  ROAMPatch patch;
  patch.SetHeightData(tile.get());
  patch.ComputeVariance(20);
  patch.ResetTessellation();
  patch.SetVertexOffset({100, 200, 0});
  patch.SetTextureScale({0.5f, -0.25f, 0});
  patch.SetTextureOffset({1, 2, 0});
  Buffers b(8);
  patch.EmitROAM(b.vertices, b.indices, b.texCoords);
  EXPECT_EQ(b.vertices[1].x, 108);  // corner (8, 0)
  EXPECT_EQ(b.vertices[1].y, 200);
  EXPECT_EQ(b.texCoords[1].s, 8 * 0.5f + 1);
  EXPECT_EQ(b.texCoords[3].t, 8 * -0.25f + 2);  // corner (8, 8)
}

TEST_F(RoamTest, NearerObserverSplitsMore) {
  auto tile = MakeTile(0, 0, 32, Rough);
  ROAMPatch patch;
  patch.SetHeightData(tile.get());
  patch.ComputeVariance(20);
  int previous = 1 << 30;
  for (float distance : {0.0f, 50.0f, 200.0f, 1000.0f, 5000.0f}) {
    SetROAMTrianglesCapacity(65536);
    patch.ResetTessellation();
    patch.SetObserverPosition({distance, 0, 10});
    patch.Tesselate();
    EXPECT_LE(ROAMTrianglesUsed(), previous) << distance;
    previous = ROAMTrianglesUsed();
  }
  EXPECT_EQ(previous, 2);  // far enough: the two roots only
}

// The factor coarsens a patch from one frame to the next without new variances: a factor
// splits about as the same factor on the precision itself would, and 1 exactly as before.
TEST_F(RoamTest, PrecisionFactorSplitsAsALargerPrecisionWould) {
  auto tile = MakeTile(0, 0, 32, Rough);
  auto used = [&](int32_t precision, float factor, Vector3f observer) {
    ROAMPatch patch;
    patch.SetHeightData(tile.get());
    patch.ComputeVariance(precision);
    patch.SetPrecisionFactor(factor);
    SetROAMTrianglesCapacity(65536);
    patch.ResetTessellation();
    patch.SetObserverPosition(observer);
    patch.Tesselate();
    return ROAMTrianglesUsed();
  };
  for (Vector3f observer : {Vector3f{16, 16, 10}, Vector3f{-40, 10, 30}, Vector3f{100, 80, 5}}) {
    SCOPED_TRACE(::testing::Message() << observer.x << "," << observer.y << "," << observer.z);
    const int full = used(20, 1, observer);
    int previous = full;
    for (float factor : {1.25f, 1.5f, 2.0f, 3.0f}) {
      const int coarse = used(20, factor, observer);
      const int byPrecision = used(int32_t(std::lround(20 * factor)), 1, observer);
      EXPECT_LE(coarse, previous) << factor;
      EXPECT_NEAR(coarse, byPrecision, 0.1 * byPrecision + 4) << factor;
      previous = coarse;
    }
    EXPECT_LT(previous, full);
  }
}

TEST_F(RoamTest, PrecisionFactorMustBePositiveAndFinite) {
  ROAMPatch patch;
  for (float bad : {0.0f, -1.0f, std::nanf(""), INFINITY})
    EXPECT_THROW(patch.SetPrecisionFactor(bad), AssertionFailure) << bad;
  EXPECT_EQ(patch.PrecisionFactor(), 1.0f);
}

TEST_F(RoamTest, ObserverFarAwayOrHighAboveLeavesTheRootsWithoutOverflow) {
  auto tile = MakeTile(0, 0, 32, Rough);
  ROAMPatch patch;
  patch.SetHeightData(tile.get());
  patch.ComputeVariance(20);
  // Squared distances past the int32_t range, heights whose square is, and beyond.
  for (Vector3f observer :
       {Vector3f{60000, 0, 10}, Vector3f{0, 0, 1e6f}, Vector3f{1e12f, -1e12f, 1e30f}}) {
    SetROAMTrianglesCapacity(65536);
    patch.ResetTessellation();
    patch.SetObserverPosition(observer);
    patch.Tesselate();
    EXPECT_EQ(ROAMTrianglesUsed(), 2) << observer.x << "," << observer.y << "," << observer.z;
  }
}

TEST_F(RoamTest, SplitForcesTheCoarserBaseNeighbourIntoADiamond) {
  auto a = MakeTile(0, 0, 8, Rough), b = MakeTile(8, 0, 8, Rough);
  ROAMPatch west, east;
  for (auto [patch, tile] : {std::pair{&west, a.get()}, std::pair{&east, b.get()}}) {
    patch->SetHeightData(tile);
    patch->ComputeVariance(20);
    patch->ResetTessellation();
  }
  east.ConnectToTheWest(&west);
  ASSERT_TRUE(Split(east.TLNode()));
  EXPECT_NE(east.BRNode()->leftChild, nullptr);  // the root diamond splits together
  EXPECT_EQ(west.BRNode()->leftChild, nullptr);  // the neighbour patch is untouched so far
  // The child along the shared border has the west patch's coarser root as its base:
  // splitting it splits that root (and, through its own diamond, the other root) first.
  ROAMTriangleNode* border = east.TLNode()->leftChild;
  ASSERT_EQ(border->base, west.BRNode());
  ASSERT_TRUE(Split(border));
  EXPECT_NE(west.BRNode()->leftChild, nullptr);
  EXPECT_NE(west.TLNode()->leftChild, nullptr);
  // ...and the two halves of the shared edge now face each other across it.
  EXPECT_EQ(border->leftChild->right == nullptr, false);
  EXPECT_EQ(border->base, west.BRNode()->leftChild);
}

TEST_F(RoamTest, TwoNodePoolDrawsRootsOnly) {
  auto a = MakeTile(0, 0, 32, Rough), b = MakeTile(32, 0, 32, Rough);
  ROAMPatch pa, pb;
  for (auto [patch, tile] : {std::pair{&pa, a.get()}, std::pair{&pb, b.get()}}) {
    patch->SetHeightData(tile);
    patch->ComputeVariance(1);
  }
  SetROAMTrianglesCapacity(4);
  pa.ResetTessellation();
  pb.ResetTessellation();
  pb.ConnectToTheWest(&pa);
  pa.SetObserverPosition({0, 0, 0});
  pb.SetObserverPosition({-32, 0, 0});
  pa.Tesselate();
  pb.Tesselate();
  Buffers buf(32);
  EXPECT_EQ(Triangles(pa, buf).size(), 2u);
  EXPECT_EQ(Triangles(pb, buf).size(), 2u);
  // With no room even for roots a patch draws nothing rather than failing.
  SetROAMTrianglesCapacity(1);
  pa.ResetTessellation();
  pa.Tesselate();
  EXPECT_EQ(Triangles(pa, buf).size(), 0u);
}

TEST_F(RoamTest, ConnectingToNothingChangesNothing) {
  auto tile = MakeTile(0, 0, 8, Rough);
  ROAMPatch patch;
  patch.SetHeightData(tile.get());
  patch.ComputeVariance(20);
  patch.ResetTessellation();
  patch.ConnectToTheWest(nullptr);
  patch.ConnectToTheNorth(nullptr);
  EXPECT_EQ(patch.West(), nullptr);
  EXPECT_EQ(patch.North(), nullptr);
  EXPECT_EQ(patch.TLNode()->left, nullptr);
  EXPECT_EQ(patch.TLNode()->right, nullptr);
}

// The vertices that triangles place on the line x = c (or y = c) between two corners.
std::set<int> BorderBreaks(const std::vector<Tri>& tris, bool vertical, int c) {
  std::set<int> breaks;
  for (const Tri& t : tris)
    for (int i = 0; i < 3; ++i) {
      const auto& u = t[i];
      const auto& v = t[(i + 1) % 3];
      if (vertical && u.first == c && v.first == c) breaks.insert({u.second, v.second});
      if (!vertical && u.second == c && v.second == c) breaks.insert({u.first, v.first});
    }
  return breaks;
}

// A 3 x 3 block of linked patches over rough ground, tessellated for an observer in the
// middle; optionally the centre patch is full resolution.
struct Block {
  static constexpr int P = 32;
  std::vector<std::unique_ptr<HeightData>> tiles;
  std::vector<std::unique_ptr<ROAMPatch>> patches;
  explicit Block(bool centreHighRes, Vector3f eye) {
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        tiles.push_back(MakeTile(i * P, j * P, P, Rough));
        auto patch = std::make_unique<ROAMPatch>();
        patch->SetHeightData(tiles.back().get());
        patch->ComputeVariance(2);
        patches.push_back(std::move(patch));
      }
    for (int k = 0; k < 9; ++k) {
      ROAMPatch& p = *patches[k];
      p.SetHighRes(centreHighRes && k == 4);
      p.ResetTessellation();
      const float cx = (k % 3) * P + P / 2.0f, cy = (k / 3) * P + P / 2.0f;
      p.SetObserverPosition({eye.x - cx, eye.y - cy, eye.z});
      if (k % 3) p.ConnectToTheWest(patches[k - 1].get());
      if (k / 3) p.ConnectToTheNorth(patches[k - 3].get());
    }
    for (auto& p : patches)
      p->Tesselate();
  }
  ROAMPatch& At(int i, int j) { return *patches[j * 3 + i]; }
};

TEST_F(RoamTest, LinkedBintreePatchesShareTheirBorderVertices) {
  for (Vector3f eye : {Vector3f{48, 48, 2}, Vector3f{10, 80, 0}, Vector3f{-100, 40, 30}}) {
    SCOPED_TRACE(::testing::Message() << eye.x << "," << eye.y);
    SetROAMTrianglesCapacity(1 << 20);
    Block block(false, eye);
    Buffers buf(Block::P);
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        const auto mine = Triangles(block.At(i, j), buf);
        if (i < 2) {
          const auto east = Triangles(block.At(i + 1, j), buf);
          const int x = (i + 1) * Block::P;
          EXPECT_EQ(BorderBreaks(mine, true, x), BorderBreaks(east, true, x)) << i << "," << j;
        }
        if (j < 2) {
          const auto south = Triangles(block.At(i, j + 1), buf);
          const int y = (j + 1) * Block::P;
          EXPECT_EQ(BorderBreaks(mine, false, y), BorderBreaks(south, false, y)) << i << "," << j;
        }
      }
  }
}

TEST_F(RoamTest, BintreeBesideAFullResolutionPatchIsFullySplitAlongThatBorder) {
  SetROAMTrianglesCapacity(1 << 20);
  Block block(true, {48, 48, 100000});  // so high that the view alone splits nothing
  Buffers buf(Block::P);
  ROAMPatch& centre = block.At(1, 1);
  EXPECT_EQ(centre.West(), &block.At(0, 1));
  EXPECT_EQ(block.At(0, 1).East(), &centre);
  EXPECT_EQ(centre.TLNode()->left, nullptr);  // no node links with a high-res patch
  std::set<int> every;
  for (int k = 0; k <= Block::P; ++k)
    every.insert(Block::P + k);
  EXPECT_EQ(BorderBreaks(Triangles(block.At(0, 1), buf), true, Block::P), every);       // west
  EXPECT_EQ(BorderBreaks(Triangles(block.At(2, 1), buf), true, 2 * Block::P), every);   // east
  EXPECT_EQ(BorderBreaks(Triangles(block.At(1, 0), buf), false, Block::P), every);      // north
  EXPECT_EQ(BorderBreaks(Triangles(block.At(1, 2), buf), false, 2 * Block::P), every);  // south
  // ...and the far sides of those patches stay coarse.
  EXPECT_LT(BorderBreaks(Triangles(block.At(0, 1), buf), true, 0).size(), every.size());
}

TEST_F(RoamTest, EveryBintreeCoversItsSquareExactlyOnce) {
  SetROAMTrianglesCapacity(1 << 20);
  Block block(false, {40, 50, 3});
  Buffers buf(Block::P);
  for (auto& patch : block.patches) {
    double area = 0;
    for (const Tri& t : Triangles(*patch, buf)) {
      const double a = ((t[1].first - t[0].first) * double(t[2].second - t[0].second) -
                        (t[2].first - t[0].first) * double(t[1].second - t[0].second)) /
                       2;
      EXPECT_NE(a, 0);
      area += std::abs(a);
    }
    EXPECT_EQ(area, double(Block::P) * Block::P);
  }
}

}  // namespace
}  // namespace nesoria
