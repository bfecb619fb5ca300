// Tests of the flight recorder and of the camera's pose in a flight's terms.
#include "app/film/flight_recorder.h"

#include <gtest/gtest.h>

#include "platform/scene/camera.h"

namespace nesoria {
namespace {

// The tolerance holds for each component on its own, not for the distance between the two vectors.
void ExpectNear(Vector3d a, Vector3f b, double tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(CameraPose, IsAGltfCameraInWorldUnits) {
  Camera camera;
  camera.SetPosition({16, 6.5f, -3});
  camera.Turn(30);
  camera.Pitch(-20);
  // The 7 scales frame units to world units: a height of 6.5 becomes 45.5.
  const CameraPose pose = PoseOfCamera(camera, 7);
  ExpectNear(pose.position, {16 * 7, 6.5f * 7, -3 * 7}, 1e-4);
  // A glTF camera looks along its -Z with +Y up and +X to the right of the screen.
  ExpectNear(Rotate(pose.orientation, {0, 0, -1}), camera.Direction(), 1e-6);
  ExpectNear(Rotate(pose.orientation, {0, 1, 0}), camera.Up(), 1e-6);
  // Direction cross up points right: for an unturned glTF camera, -Z cross +Y is +X.
  ExpectNear(Rotate(pose.orientation, {1, 0, 0}), Cross(camera.Direction(), camera.Up()), 1e-6);

  Camera back;
  SetCameraPose(back, pose, 7);
  // Compared exactly, since 112, 45.5 and -21 have no rounding as floats and divide by 7 without
  // remainder; the axes pass through a quaternion and need a tolerance.
  EXPECT_EQ(back.Position().x, camera.Position().x);
  EXPECT_EQ(back.Position().y, camera.Position().y);
  EXPECT_EQ(back.Position().z, camera.Position().z);
  ExpectNear(Vector3d{back.Direction().x, back.Direction().y, back.Direction().z},
             camera.Direction(), 1e-6);
  ExpectNear(Vector3d{back.Up().x, back.Up().y, back.Up().z}, camera.Up(), 1e-6);
}

TEST(FlightRecorder, KeepsIncreasingTimesFromZeroAndNeedsTwoKeys) {
  Camera camera;
  FlightRecorder recorder;
  // Were this key kept through Start, the recording below would have two keys and Stop would
  // return a flight.
  recorder.AddKey(1, camera, 7);  // not recording: ignored
  recorder.Start("N1-X", 60, 1.5);
  EXPECT_TRUE(recorder.Recording());
  recorder.AddKey(100.0, camera, 7);
  EXPECT_FALSE(recorder.Stop().has_value()) << "one key is no flight";

  recorder.Start("N1-X", 60, 1.5);
  // The repeated 100.5 and the backward 100.25 are dropped; 100, 100.5 and 101 remain, stored less
  // the first as 0, 0.5 and 1.
  for (double t : {100.0, 100.5, 100.5, 100.25, 101.0}) {
    camera.Move(1);
    recorder.AddKey(t, camera, 7);
  }
  const std::optional<FlightPath> path = recorder.Stop();
  ASSERT_TRUE(path.has_value());
  EXPECT_FALSE(recorder.Recording());
  ASSERT_EQ(path->keys.size(), 3u);
  EXPECT_EQ(path->keys[0].time, 0);
  EXPECT_EQ(path->keys[1].time, 0.5);
  EXPECT_EQ(path->keys[2].time, 1.0);
  EXPECT_EQ(path->place, "N1-X");
  EXPECT_EQ(path->aspectRatio, 1.5);
}

}  // namespace
}  // namespace nesoria
