// A ROAM patch turns one tile of 16-bit heights into triangles (Duchaineau et al., "ROAMing
// Terrain: Real-time Optimally Adapting Meshes", IEEE Visualization 1997). Far tiles are a
// view-dependent triangle bintree split where the ground is rough and near the observer;
// near (high-resolution) tiles are one full-resolution strip compiled once into a display
// list. Linked neighbours propagate splits across tile borders so no cracks appear, and a
// bintree patch beside a full-resolution one is fully split along that border.
//
// All triangle nodes come from one pool shared by every patch, emptied at the start of each
// frame (SetROAMTrianglesCapacity); tessellation is rebuilt from nothing every frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math/vector_lists.h"
#include "platform/math/vector_types.h"

namespace nesoria {

class HeightData;
class ListHandle;

// A triangle of the bintree: neighbours across its three edges and its two children. Its
// vertices are passed down during recursion: (left, right, apex), right angle at the apex.
struct ROAMTriangleNode {
  ROAMTriangleNode* base;        // across the hypotenuse (left-right edge)
  ROAMTriangleNode* left;        // across the apex-left edge
  ROAMTriangleNode* right;       // across the apex-right edge
  ROAMTriangleNode* leftChild;   // none for a leaf
  ROAMTriangleNode* rightChild;  // meaningful only with a left child
};

struct ROAMVariancePoint {
  int32_t X, Y, Z;  // Z is the sample x 256
};
struct ROAMRenderPoint {
  int32_t X, Y;
  int32_t idx;  // index of the vertex emitted for the point
};

// Empties the node pool and, if `nb` differs from its capacity, resizes it to `nb` nodes.
void SetROAMTrianglesCapacity(int32_t nb);
int32_t ROAMTrianglesCapacity();
// Nodes taken from the pool since it was last emptied.
int32_t ROAMTrianglesUsed();
// The next pool node with no children, or nullptr when the pool is full.
ROAMTriangleNode* AllocTriangleNode();
// Splits `tri` into two children, first splitting its base neighbour until the two form a
// diamond, and links the children to the neighbours. True if `tri` has children afterwards;
// false when the pool had no room (refinement of that branch stops).
bool Split(ROAMTriangleNode* tri);

class ROAMPatch {
public:
  ROAMPatch();
  ~ROAMPatch();
  ROAMPatch(const ROAMPatch&) = delete;
  ROAMPatch& operator=(const ROAMPatch&) = delete;

  // The tile, which must already hold 16-bit samples; its side minus one is PatchSize().
  nesoria::HeightData* HeightData() const { return heightData_; }
  void SetHeightData(nesoria::HeightData* tile);
  int32_t PatchSize() const { return patchSize_; }

  // Builds the variance arrays of both root triangles for precision `variance` (> 0).
  void ComputeVariance(int32_t variance);
  // Takes two fresh roots from the pool (each other's base) and forgets the neighbours.
  void ResetTessellation();
  // Links with the patch to the west / north (nullptr does nothing). Node links are made
  // only when neither patch is high resolution; the neighbour references always.
  void ConnectToTheWest(ROAMPatch* westPatch);
  void ConnectToTheNorth(ROAMPatch* northPatch);
  // View-dependent subdivision for this frame; nothing for a high-resolution patch.
  void Tesselate();

  // Draws the patch with the vertex arrays the caller bound to `vertices` and `texCoords`,
  // which must have room for 2 x (P + 1)^2 items (they are filled without growing).
  // High-resolution patches compile their strip into a display list once and call it,
  // moved by the change of VertexOffset since (the render origin's moves).
  void Render(AffineVectorList& vertices, IntegerList& vertexIndices, TexPointList& texCoords);

  // Emits the bintree into the lists (vertices offset and texture points transformed as
  // Render draws them): triangles as index triples. Sets TriangleCount.
  void EmitROAM(AffineVectorList& vertices, IntegerList& vertexIndices, TexPointList& texCoords);
  // Emits the full-resolution mesh as one triangle strip (transformed likewise). Sets
  // TriangleCount (the strip's triangles less its degenerate turns).
  void EmitStrip(AffineVectorList& vertices, IntegerList& vertexIndices, TexPointList& texCoords);
  // The raw emissions, in tile-local sample coordinates: vertex (x, y, sample), texture
  // point (x, y).
  void RenderROAM(AffineVectorList& vertices, IntegerList& vertexIndices, TexPointList& texCoords);
  void RenderAsStrips(AffineVectorList& vertices, IntegerList& vertexIndices,
                      TexPointList& texCoords);

  Vector3f VertexScale() const { return vertexScale_; }
  void SetVertexScale(Vector3f v) { vertexScale_ = v; }
  Vector3f VertexOffset() const { return vertexOffset_; }
  void SetVertexOffset(Vector3f v) { vertexOffset_ = v; }
  Vector3f ObserverPosition() const { return observerPosition_; }
  void SetObserverPosition(Vector3f v) { observerPosition_ = v; }
  // Multiplies, for tessellation only, the precision the variances were computed with: the
  // observer distances are scaled by it instead, which splits as ComputeVariance with that
  // much larger a precision would, up to rounding, without recomputing anything. 1 (the
  // default) tessellates exactly as ComputeVariance's precision says; larger is coarser.
  // Must be positive and finite (AssertionFailure otherwise).
  float PrecisionFactor() const { return precisionFactor_; }
  void SetPrecisionFactor(float factor);
  Vector3f TextureScale() const { return textureScale_; }
  void SetTextureScale(Vector3f v) { textureScale_ = v; }
  Vector3f TextureOffset() const { return textureOffset_; }
  void SetTextureOffset(Vector3f v) { textureOffset_ = v; }
  bool HighRes() const { return highRes_; }
  void SetHighRes(bool v) { highRes_ = v; }
  bool NoDetails() const { return noDetails_; }
  void SetNoDetails(bool v) { noDetails_ = v; }
  int32_t Tag() const { return tag_; }
  void SetTag(int32_t v) { tag_ = v; }
  // Triangles drawn by the last Render.
  int32_t TriangleCount() const { return triangleCount_; }

  // Inspection, for statistics and tests.
  int32_t MaxDepth() const { return maxDepth_; }
  const std::vector<uint32_t>& TLVariance() const { return tlVariance_; }
  const std::vector<uint32_t>& BRVariance() const { return brVariance_; }
  ROAMTriangleNode* TLNode() const { return tlNode_; }
  ROAMTriangleNode* BRNode() const { return brNode_; }
  ROAMPatch* North() const { return north_; }
  ROAMPatch* South() const { return south_; }
  ROAMPatch* West() const { return west_; }
  ROAMPatch* East() const { return east_; }
  const ListHandle& DisplayList() const { return *listHandle_; }

private:
  // Adds VertexOffset to vertices [first, count) and maps their texture points through
  // TextureScale and TextureOffset.
  void TransformEmitted(AffineVectorList& vertices, TexPointList& texCoords, int32_t first) const;

  nesoria::HeightData* heightData_ = nullptr;
  int16_t* const* heightRaster_ = nullptr;
  ROAMTriangleNode* tlNode_ = nullptr;
  ROAMTriangleNode* brNode_ = nullptr;
  int32_t maxDepth_ = 0;
  std::vector<uint32_t> tlVariance_;
  std::vector<uint32_t> brVariance_;
  int32_t patchSize_ = 0;
  int32_t triangleCount_ = 0;
  std::unique_ptr<ListHandle> listHandle_;
  int32_t tag_ = 0;
  Vector3f vertexScale_{1, 1, 1};
  Vector3f vertexOffset_{0, 0, 0};
  Vector3f listOffset_{0, 0, 0};  // the vertex offset the display list was compiled with
  Vector3f textureScale_{1, 1, 1};
  Vector3f textureOffset_{0, 0, 0};
  Vector3f observerPosition_{0, 0, 0};
  float precisionFactor_ = 1;
  ROAMPatch* north_ = nullptr;
  ROAMPatch* south_ = nullptr;
  ROAMPatch* west_ = nullptr;
  ROAMPatch* east_ = nullptr;
  bool highRes_ = false;
  bool noDetails_ = false;
};

}  // namespace nesoria
