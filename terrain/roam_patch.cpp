// Tessellation and buffer emission of ROAM patches; nothing here touches OpenGL (drawing
// is in roam_patch_render.cpp). The bintree follows Duchaineau et al. 1997: a triangle
// (left, right, apex) splits at its hypotenuse midpoint into (apex, left, half) and
// (right, apex, half); node n has children 2n and 2n + 1; a split first forces the base
// neighbour into a diamond so that both halves of a shared edge split together.
#include "terrain/roam_patch.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/base/assertion.h"
#include "platform/base/saturating_cast.h"
#include "platform/gl/list_handle.h"
#include "terrain/height_data.h"

namespace nesoria {

// ---------------------------------------------------------------------------------------
// Module state: the node pool and the tessellation state of the patch being worked on.
namespace {

std::unique_ptr<ROAMTriangleNode[]> vTriangleNodes;
int32_t vTriangleNodesCapacity = 0;
int32_t vNbTris = 0;

int32_t tessMaxDepth = 0;
int32_t tessMaxVariance = 0;
const uint32_t* tessCurrentVariance = nullptr;
int32_t tessObserverPosX = 0;
int32_t tessObserverPosY = 0;
int32_t tessFrameVarianceDelta = 0;
double tessDistanceScale = 1;

constexpr float c1Div100 = 0.01f;

}  // namespace

void SetROAMTrianglesCapacity(int32_t nb) {
  vNbTris = 0;
  if (nb != vTriangleNodesCapacity) {
    vTriangleNodes = nb > 0 ? std::make_unique<ROAMTriangleNode[]>(size_t(nb)) : nullptr;
    vTriangleNodesCapacity = nb > 0 ? nb : 0;
  }
}

int32_t ROAMTrianglesCapacity() { return vTriangleNodesCapacity; }
int32_t ROAMTrianglesUsed() { return vNbTris; }

ROAMTriangleNode* AllocTriangleNode() {
  if (vNbTris >= vTriangleNodesCapacity) return nullptr;
  ROAMTriangleNode* node = &vTriangleNodes[vNbTris++];
  node->leftChild = nullptr;
  node->rightChild = nullptr;
  return node;
}

bool Split(ROAMTriangleNode* tri) {
  if (tri->leftChild) return true;
  // Force the base neighbour into a diamond with us first.
  if (tri->base && tri->base->base != tri) Split(tri->base);
  if (vNbTris + 2 > vTriangleNodesCapacity) return false;

  ROAMTriangleNode* lc = &vTriangleNodes[vNbTris];
  ROAMTriangleNode* rc = &vTriangleNodes[vNbTris + 1];
  vNbTris += 2;
  tri->leftChild = lc;
  tri->rightChild = rc;
  lc->leftChild = lc->rightChild = nullptr;
  rc->leftChild = rc->rightChild = nullptr;
  lc->base = tri->left;
  lc->left = rc;
  rc->base = tri->right;
  rc->right = lc;

  // The outer neighbours now border a child instead of us.
  if (ROAMTriangleNode* n = tri->left) {
    if (n->base == tri)
      n->base = lc;
    else if (n->left == tri)
      n->left = lc;
    else if (n->right == tri)
      n->right = lc;
  }
  if (ROAMTriangleNode* n = tri->right) {
    if (n->base == tri)
      n->base = rc;
    else if (n->left == tri)
      n->left = rc;
    else if (n->right == tri)
      n->right = rc;
  }

  if (ROAMTriangleNode* b = tri->base) {
    if (b->leftChild) {
      b->leftChild->right = rc;
      rc->left = b->leftChild;
      b->rightChild->left = lc;
      lc->right = b->rightChild;
    } else {
      Split(b);  // links the diamond from its side
    }
  } else {
    lc->right = nullptr;
    rc->left = nullptr;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Variances

namespace {

// Variance of node n and its descendants: how far the hypotenuse midpoint lies from the
// straight line between the ends, scaled by `inv`; the maximum over the subtree.
uint32_t RecursComputeVariance(uint32_t* variance, int32_t maxDepth, int16_t* const* raster,
                               float inv, int32_t n, const ROAMVariancePoint& l,
                               const ROAMVariancePoint& r, const ROAMVariancePoint& a) {
  ROAMVariancePoint h;
  h.X = (l.X + r.X) >> 1;
  h.Y = (l.Y + r.Y) >> 1;
  h.Z = int32_t(raster[h.Y][h.X]) * 256;
  const int32_t diff = std::abs((l.Z + r.Z) / 2 - h.Z);
  uint32_t v = uint32_t(SaturatingRound(double(diff) * double(inv), INT32_MAX));
  if (2 * n < maxDepth) {
    const uint32_t v1 = RecursComputeVariance(variance, maxDepth, raster, inv, 2 * n, a, l, h);
    const uint32_t v2 = RecursComputeVariance(variance, maxDepth, raster, inv, 2 * n + 1, r, a, h);
    if (v1 > v) v = v1;
    if (v2 > v) v = v2;
  }
  variance[n] = v;
  return v;
}

// Divides node n's variance by one more power of two every second level down, so deep
// (small) triangles need a nearer observer to split; remembers the last positive entry.
void ScaleVariance(uint32_t* variance, int32_t maxDepth, int32_t n, int32_t d, int32_t& largest) {
  uint32_t& v = variance[n];
  if (d >= 0)
    v <<= (d >> 1);
  else
    v >>= ((-d) >> 1);
  if (int32_t(v) > 0 && n > largest) largest = n;
  if (2 * n < maxDepth) {
    ScaleVariance(variance, maxDepth, 2 * n, d - 1, largest);
    ScaleVariance(variance, maxDepth, 2 * n + 1, d - 1, largest);
  }
}

}  // namespace

void ROAMPatch::SetHeightData(nesoria::HeightData* tile) {
  heightData_ = tile;
  patchSize_ = tile->Size() - 1;
  heightRaster_ = tile->SmallIntRaster();
  NESORIA_ASSERT(heightRaster_ != nullptr);
}

void ROAMPatch::ComputeVariance(int32_t variance) {
  NESORIA_ASSERT(variance > 0 && heightRaster_);
  const float inv = 1.0f / float(variance);
  const int32_t p = patchSize_;
  maxDepth_ = 1;
  int32_t d = -9;
  do {
    maxDepth_ *= 4;
    ++d;
  } while (maxDepth_ < p * p);

  auto build = [&](std::vector<uint32_t>& array, ROAMVariancePoint l, ROAMVariancePoint r,
                   ROAMVariancePoint a) {
    array.assign(size_t(maxDepth_), 0);
    RecursComputeVariance(array.data(), maxDepth_, heightRaster_, inv, 1, l, r, a);
    int32_t largest = 1;
    ScaleVariance(array.data(), maxDepth_, 1, d, largest);
    array.resize(size_t(largest) + 1);
    array.shrink_to_fit();
  };
  auto point = [&](int32_t x, int32_t y) {
    return ROAMVariancePoint{x, y, int32_t(heightRaster_[y][x]) * 256};
  };
  build(tlVariance_, point(0, p), point(p, 0), point(0, 0));
  build(brVariance_, point(p, 0), point(0, p), point(p, p));
}

// ---------------------------------------------------------------------------------------
// Linking and tessellation

void ROAMPatch::ResetTessellation() {
  tlNode_ = AllocTriangleNode();
  brNode_ = AllocTriangleNode();
  if (tlNode_ && brNode_) {
    tlNode_->base = brNode_;
    tlNode_->left = tlNode_->right = nullptr;
    brNode_->base = tlNode_;
    brNode_->left = brNode_->right = nullptr;
  } else {
    // The pool is exhausted: this patch has no mesh this frame.
    tlNode_ = brNode_ = nullptr;
  }
  north_ = south_ = west_ = east_ = nullptr;
}

void ROAMPatch::ConnectToTheWest(ROAMPatch* westPatch) {
  if (!westPatch) return;
  if (!highRes_ && !westPatch->highRes_ && tlNode_ && westPatch->brNode_) {
    tlNode_->left = westPatch->brNode_;
    westPatch->brNode_->left = tlNode_;
  }
  west_ = westPatch;
  westPatch->east_ = this;
}

void ROAMPatch::ConnectToTheNorth(ROAMPatch* northPatch) {
  if (!northPatch) return;
  if (!highRes_ && !northPatch->highRes_ && tlNode_ && northPatch->brNode_) {
    tlNode_->right = northPatch->brNode_;
    northPatch->brNode_->right = tlNode_;
  }
  north_ = northPatch;
  northPatch->south_ = this;
}

namespace {

void FullBaseTess(ROAMTriangleNode* t, int32_t n);

// Split every triangle along the left (right) edge of t down to the finest level.
void FullLeftTess(ROAMTriangleNode* t, int32_t n) {
  if (Split(t) && 2 * n < tessMaxDepth) FullBaseTess(t->leftChild, 2 * n);
}
void FullRightTess(ROAMTriangleNode* t, int32_t n) {
  if (Split(t) && 2 * n < tessMaxDepth) FullBaseTess(t->rightChild, 2 * n);
}
void FullBaseTess(ROAMTriangleNode* t, int32_t n) {
  if (Split(t) && 2 * n < tessMaxDepth) {
    FullRightTess(t->leftChild, 2 * n);
    FullLeftTess(t->rightChild, 2 * n);
  }
}

// Distance estimate of a vertex from the observer: exact at the root corners, averaged
// further down, so that the recursion needs no square roots.
uint32_t VertexDist(int32_t x, int32_t y) {
  // In 64 bits: an observer far away or high above squares past the int32_t range. A
  // distance that large saturates, which splits nothing, as it should.
  const int64_t dx = int64_t(x) - tessObserverPosX, dy = int64_t(y) - tessObserverPosY;
  const float d = float(dx * dx + dy * dy + tessFrameVarianceDelta);
  return uint32_t(SaturatingRound((double(std::sqrt(d)) + double(d * c1Div100)) * tessDistanceScale,
                                  INT32_MAX));
}

void RecursTessellate(ROAMTriangleNode* t, int32_t n, uint32_t l, uint32_t r, uint32_t a) {
  const uint32_t m = (l + r) >> 1;
  const int32_t variance = n < tessMaxVariance ? int32_t(tessCurrentVariance[n]) : 0;
  if (int32_t(m) < variance && Split(t) && 2 * n < tessMaxVariance) {
    RecursTessellate(t->leftChild, 2 * n, a, l, m);
    RecursTessellate(t->rightChild, 2 * n + 1, r, a, m);
  }
}

}  // namespace

void ROAMPatch::SetPrecisionFactor(float factor) {
  NESORIA_ASSERT(factor > 0 && std::isfinite(factor));
  precisionFactor_ = factor;
}

void ROAMPatch::Tesselate() {
  if (highRes_ || !tlNode_) return;
  tessMaxDepth = maxDepth_;
  tessObserverPosX = SaturatingRound(observerPosition_.x);
  tessObserverPosY = SaturatingRound(observerPosition_.y);
  tessDistanceScale = precisionFactor_;

  if (north_ && north_->highRes_) FullRightTess(tlNode_, 1);
  if (south_ && south_->highRes_) FullRightTess(brNode_, 1);
  if (east_ && east_->highRes_) FullLeftTess(brNode_, 1);
  if (west_ && west_->highRes_) FullLeftTess(tlNode_, 1);

  if (observerPosition_.z > 0) {
    const float z = observerPosition_.z * 0.0625f;
    tessFrameVarianceDelta = SaturatingRound(double(z) * double(z), INT32_MAX);
  } else {
    tessFrameVarianceDelta = 0;
  }

  const int32_t p = patchSize_;
  tessCurrentVariance = tlVariance_.data();
  tessMaxVariance = int32_t(tlVariance_.size());
  RecursTessellate(tlNode_, 1, VertexDist(0, p), VertexDist(p, 0), VertexDist(0, 0));
  tessCurrentVariance = brVariance_.data();
  tessMaxVariance = int32_t(brVariance_.size());
  RecursTessellate(brNode_, 1, VertexDist(p, 0), VertexDist(0, p), VertexDist(p, p));
}

// ---------------------------------------------------------------------------------------
// Emission

namespace {

struct RenderState {
  int16_t* const* raster;
  AffineVectorList* vertices;
  TexPointList* texCoords;
  int32_t* indices;  // write position
};

inline int32_t EmitPoint(RenderState& s, int32_t x, int32_t y) {
  s.texCoords->Add(TexPoint{float(x), float(y)});
  return s.vertices->Add(Vector3f{float(x), float(y), float(s.raster[y][x])});
}

void RecursRender(RenderState& s, const ROAMTriangleNode* t, const ROAMRenderPoint& l,
                  const ROAMRenderPoint& r, const ROAMRenderPoint& a) {
  if (t->leftChild) {
    ROAMRenderPoint h;
    h.X = (l.X + r.X) >> 1;
    h.Y = (l.Y + r.Y) >> 1;
    h.idx = EmitPoint(s, h.X, h.Y);
    RecursRender(s, t->leftChild, a, l, h);
    RecursRender(s, t->rightChild, r, a, h);
  } else {
    s.indices[0] = l.idx;
    s.indices[1] = a.idx;
    s.indices[2] = r.idx;
    s.indices += 3;
  }
}

}  // namespace

void ROAMPatch::RenderROAM(AffineVectorList& vertices, IntegerList& vertexIndices,
                           TexPointList& texCoords) {
  const int32_t p = patchSize_;
  vertices.Clear();
  texCoords.Clear();
  vertexIndices.SetCapacity(6 * p * p);
  RenderState s{heightRaster_, &vertices, &texCoords, vertexIndices.Data()};
  ROAMRenderPoint tl{0, 0, EmitPoint(s, 0, 0)};
  ROAMRenderPoint tr{p, 0, EmitPoint(s, p, 0)};
  ROAMRenderPoint bl{0, p, EmitPoint(s, 0, p)};
  ROAMRenderPoint br{p, p, EmitPoint(s, p, p)};
  if (tlNode_) RecursRender(s, tlNode_, bl, tr, tl);
  if (brNode_) RecursRender(s, brNode_, tr, bl, br);
  vertexIndices.SetCount(int32_t(s.indices - vertexIndices.Data()));
}

void ROAMPatch::RenderAsStrips(AffineVectorList& vertices, IntegerList& vertexIndices,
                               TexPointList& texCoords) {
  const int32_t p = patchSize_, rowLen = p + 1;
  NESORIA_ASSERT(p % 2 == 0);
  vertices.Clear();
  texCoords.Clear();
  RenderState s{heightRaster_, &vertices, &texCoords, nullptr};
  for (int32_t y = 0; y <= p; ++y)
    for (int32_t x = 0; x <= p; ++x)
      EmitPoint(s, x, y);

  const int32_t count = (2 * rowLen + 2) * p - 1;
  vertexIndices.SetCapacity(count);
  vertexIndices.SetCount(count);
  int32_t* out = vertexIndices.Data();
  int32_t* const start = out;
  // Right to left over rows r, r + 1, then left to right over rows r + 1, r + 2; repeated
  // indices turn the strip around with degenerate triangles.
  for (int32_t r = 0; r < p; r += 2) {
    int32_t b = r * rowLen;
    if (r > 0) *out++ = b + p;
    for (int32_t x = p; x >= 0; --x) {
      *out++ = b + x;
      *out++ = b + rowLen + x;
    }
    *out++ = b + rowLen;
    b += rowLen;
    *out++ = b + rowLen;
    for (int32_t x = 0; x <= p; ++x) {
      *out++ = b + rowLen + x;
      *out++ = b + x;
    }
    *out++ = b + p;
  }
  vertexIndices.SetCount(int32_t(out - start) - 1);  // the last index is dropped
}

void ROAMPatch::TransformEmitted(AffineVectorList& vertices, TexPointList& texCoords,
                                 int32_t first) const {
  for (int32_t i = first; i < vertices.Count(); ++i) {
    Vector3f& v = vertices[i];
    v = v + vertexOffset_;
    TexPoint& t = texCoords[i];
    t = TexPoint{t.s * textureScale_.x + textureOffset_.x,
                 t.t * textureScale_.y + textureOffset_.y};
  }
}

void ROAMPatch::EmitROAM(AffineVectorList& vertices, IntegerList& vertexIndices,
                         TexPointList& texCoords) {
  RenderROAM(vertices, vertexIndices, texCoords);
  TransformEmitted(vertices, texCoords, 0);
  triangleCount_ = vertexIndices.Count() / 3;
}

void ROAMPatch::EmitStrip(AffineVectorList& vertices, IntegerList& vertexIndices,
                          TexPointList& texCoords) {
  RenderAsStrips(vertices, vertexIndices, texCoords);
  TransformEmitted(vertices, texCoords, 0);
  triangleCount_ = vertexIndices.Count() - 2 * patchSize_;
}

}  // namespace nesoria
