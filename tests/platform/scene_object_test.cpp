// Tests of scene frames: orientation, scale, cached matrices, parents and bad values.
#include "platform/scene/scene_object.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/scene/dummy_cube.h"
#include "tests/support/vector_expect.h"

namespace nesoria {
namespace {

// The terrain renderer's orientation: height along the parent's +Y, second ground axis along
// +Z, first ground axis along -X.
void TurnLikeTheTerrain(SceneObject& o) {
  // The new direction coincides with the default up (0, 1, 0), so this call alone leaves up at (0,
  // 0, -1). The SetUp after it replaces that with +Z, which is already at a right angle to the
  // direction.
  o.SetDirection({0, 1, 0});
  o.SetUp({0, 0, 1});
}

TEST(SceneObject, DefaultFrameIsTheParentFrame) {
  SceneObject o;
  EXPECT_TRUE(MatricesNear(o.LocalMatrix(), Matrix4f::Identity(), 0));
}

TEST(SceneObject, TerrainOrientationMapsLocalXyzToParentMinusXZY) {
  SceneObject o;
  TurnLikeTheTerrain(o);
  const Vector3f points[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {3, -4, 5}};
  for (Vector3f p : points)
    EXPECT_TRUE(VectorsNear(o.LocalToAbsolute(p), {-p.x, p.z, p.y}, 1e-6f)) << ToString(p);
}

TEST(SceneObject, OrientationDoesNotDependOnTheOrderOfTheSetters) {
  SceneObject a, b;
  // Each order passes through a different intermediate frame, because the first setter lands on
  // the other vector's default: +Y is the default up and +Z the default direction. Only the final
  // pair may decide the matrix.
  a.SetDirection({0, 1, 0});
  a.SetUp({0, 0, 1});
  b.SetUp({0, 0, 1});
  b.SetDirection({0, 1, 0});
  EXPECT_TRUE(MatricesNear(a.LocalMatrix(), b.LocalMatrix(), 1e-6f));
}

TEST(SceneObject, UnderAFrameScaledBySevenEverythingIsSevenTimesLarger) {
  DummyCube cube;
  cube.SetScale({7, 7, 7});
  cube.SetPosition({100, 0, 0});
  SceneObject o(&cube);
  TurnLikeTheTerrain(o);
  o.SetPosition({1, 2, 3});
  // The cube's scale applies to the child's offset but not to the cube's own position: 7 * (1, 2,
  // 3) + (100, 0, 0).
  EXPECT_TRUE(VectorsNear(o.AbsolutePosition(), {107, 14, 21}, 1e-4f));
  // Local (x, y, z) -> frame (1 - x, 2 + z, 3 + y) -> world 7 * frame + (100, 0, 0).
  EXPECT_TRUE(VectorsNear(o.LocalToAbsolute({2, 5, 1}), {93, 21, 56}, 1e-4f));
  // The way back: (93, 21, 56) less 100 in x, divided by 7, is (-1, 3, 8) in the frame, and
  // undoing the position and the turn gives (2, 5, 1).
  EXPECT_TRUE(VectorsNear(o.AbsoluteToLocal({93, 21, 56}), {2, 5, 1}, 1e-4f));
  EXPECT_TRUE(
      MatricesNear(o.AbsoluteMatrix() * o.InvAbsoluteMatrix(), Matrix4f::Identity(), 1e-5f));
}

TEST(SceneObject, OwnScaleIsPartOfTheLocalFrame) {
  SceneObject o;
  o.SetScale({1, 1, 1.0f / 128});
  // Local z shrinks to 256 / 128 = 2, and the inverse checked next must stretch a unit z back to
  // 128.
  EXPECT_TRUE(VectorsNear(o.LocalToAbsolute({1, 1, 256}), {1, 1, 2}, 1e-6f));
  EXPECT_TRUE(
      VectorsNear(TransformDirection(o.InvAbsoluteMatrix(), {0, 0, 1}), {0, 0, 128}, 1e-4f));
}

TEST(SceneObject, CachedMatricesFollowChangesOfAnyAncestor) {
  DummyCube grandparent;
  SceneObject parent(&grandparent), child(&parent);
  child.SetPosition({1, 0, 0});
  EXPECT_TRUE(VectorsNear(child.AbsolutePosition(), {1, 0, 0}, 0));
  (void)child.InvAbsoluteMatrix();  // both caches filled

  // Each read below fills the cache again before the next change, so every setter has to
  // invalidate a matrix that was current a moment ago, also two levels down.
  grandparent.SetScale({2, 2, 2});
  EXPECT_TRUE(VectorsNear(child.AbsolutePosition(), {2, 0, 0}, 1e-6f));
  // The parent's offset is scaled by the grandparent too: 2 * (0 + 1, 5, 0) = (2, 10, 0).
  parent.SetPosition({0, 5, 0});
  EXPECT_TRUE(VectorsNear(child.AbsolutePosition(), {2, 10, 0}, 1e-6f));
  grandparent.SetDirection({1, 0, 0});  // quarter turn about +Y: x goes to -z
  EXPECT_TRUE(VectorsNear(child.AbsolutePosition(), {0, 10, -2}, 1e-5f));
  // The inverse was last read before all three changes, so this fails if a setter invalidates only
  // the forward matrix.
  EXPECT_TRUE(VectorsNear(child.AbsoluteToLocal({0, 10, -2}), {0, 0, 0}, 1e-5f));
}

TEST(SceneObject, ReparentingMovesTheChildAndItsFrame) {
  SceneObject a, b;
  b.SetPosition({0, 0, 9});
  SceneObject child(&a);
  (void)child.AbsoluteMatrix();
  // The child's matrix was cached under a, at the origin; the new parent must both list the child
  // and make that cache stale.
  child.SetParent(&b);
  EXPECT_TRUE(a.Children().empty());
  ASSERT_EQ(b.Children().size(), 1u);
  EXPECT_EQ(b.Children()[0], &child);
  EXPECT_TRUE(VectorsNear(child.AbsolutePosition(), {0, 0, 9}, 0));
}

TEST(SceneObject, CyclesAreRejected) {
  SceneObject root;
  SceneObject child(&root), grandchild(&child);
  // A cycle would leave any walk up the parents without an end. The check has to look through all
  // ancestors, here two levels, and at the object itself.
  EXPECT_THROW(root.SetParent(&grandchild), std::invalid_argument);
  EXPECT_THROW(root.SetParent(&root), std::invalid_argument);
  EXPECT_EQ(root.Parent(), nullptr);
}

TEST(SceneObject, DyingChildLeavesItsParent) {
  SceneObject parent;
  auto first = std::make_unique<SceneObject>(&parent);
  SceneObject second(&parent);
  // Children are plain pointers that the parent does not own, so a dying child has to remove
  // itself, or the list would keep a dangling entry.
  first.reset();
  ASSERT_EQ(parent.Children().size(), 1u);
  EXPECT_EQ(parent.Children()[0], &second);
}

TEST(SceneObject, DyingParentOrphansItsChildren) {
  auto parent = std::make_unique<DummyCube>();
  parent->SetScale({7, 7, 7});
  SceneObject child(parent.get());
  child.SetPosition({1, 1, 1});
  EXPECT_TRUE(VectorsNear(child.AbsolutePosition(), {7, 7, 7}, 1e-6f));
  // The child outlives its parent with a matrix cached under the scale of 7. Both the pointer and
  // that cache must go, so that its position reads as the local (1, 1, 1) again.
  parent.reset();
  EXPECT_EQ(child.Parent(), nullptr);
  EXPECT_TRUE(VectorsNear(child.AbsolutePosition(), {1, 1, 1}, 0));
}

TEST(SceneObject, DirectionAndUpStayUnitLengthAndPerpendicular) {
  SceneObject o;
  // Up loses its part along the direction: (0, 1, 0) - h * (0, h, h) = (0, 0.5, -0.5), which at
  // unit length is (0, h, -h).
  o.SetDirection({0, 3, 3});  // up (0, 1, 0) is turned to stay at a right angle
  const float h = std::sqrt(0.5f);
  EXPECT_TRUE(VectorsNear(o.Direction(), {0, h, h}, 1e-6f));
  EXPECT_TRUE(VectorsNear(o.Up(), {0, h, -h}, 1e-6f));
}

TEST(SceneObject, DirectionOntoUpTurnsUpLikeAPitch) {
  SceneObject o;
  o.SetDirection({0, 1, 0});  // looking straight up: up becomes the old backward direction
  EXPECT_TRUE(VectorsNear(o.Up(), {0, 0, -1}, 1e-6f));
  o.SetUp({0, 0, -2});  // the same up again, unnormalised: the direction stays
  EXPECT_TRUE(VectorsNear(o.Direction(), {0, 1, 0}, 1e-6f));
}

TEST(SceneObject, SettersRejectValuesTheFrameCannotTake) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::function<void(SceneObject&)> set;
  };
  const Case cases[] = {
      {"SetPosition",
       [&](SceneObject& o) {
         o.SetPosition({nan, 0, 0});
       }},
      {"SetDirection",
       [](SceneObject& o) {
         o.SetDirection({0, 0, 0});
       }},
      {"SetDirection",
       [&](SceneObject& o) {
         o.SetDirection({0, inf, 0});
       }},
      {"SetUp",
       [](SceneObject& o) {
         o.SetUp({0, 0, 0});
       }},
      {"SetScale",
       [](SceneObject& o) {
         // One zero factor is enough to leave the matrix without an inverse.
         o.SetScale({1, 0, 1});
       }},
      {"SetScale",
       [&](SceneObject& o) {
         o.SetScale({1, 1, nan});
       }},
  };
  // A fresh object for each case lets the last check demand an exact identity matrix: a refused
  // value must change nothing. ADD_FAILURE records the failure and lets the remaining cases run.
  for (const Case& c : cases) {
    SceneObject o;
    try {
      c.set(o);
      ADD_FAILURE() << c.name << " accepted a bad value";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
    }
    EXPECT_TRUE(MatricesNear(o.LocalMatrix(), Matrix4f::Identity(), 0)) << c.name;
  }
}

}  // namespace
}  // namespace nesoria
