// Tests of flight: height above ground and sea, the keys, the mouse, timing and a level view.
#include "app/flight/flight_control.h"

#include <cmath>
#include <functional>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "app/flight/far_limit.h"
#include "app/flight/level_view.h"
#include "platform/scene/camera.h"
#include "platform/scene/dummy_cube.h"
#include "platform/scene/scene.h"
#include "terrain/terrain_renderer.h"

namespace nesoria {
namespace {

// A renderer whose terrain is a function of the world position under the camera.
class FakeTerrain : public TerrainRenderer {
public:
  using TerrainRenderer::TerrainRenderer;
  std::function<float(const Vector4f&)> height = [](const Vector4f&) { return 0.0f; };
  float InterpolatedHeight(const Vector4f& p) override { return height(p); }
};

// The program's scene: camera and terrain under a dummy cube scaled 7, a fake clock, fake
// keys and a counting landscape.
class FlightTest : public ::testing::Test {
protected:
  FlightTest() {
    cube_.SetScale({7, 7, 7});
    renderer_.SetDirection({0, 1, 0});
    renderer_.SetUp({0, 0, 1});
    camera_.SetPosition({16, 50, 16});
  }

  FlightHooks Hooks() {
    return {.tickCount = [this] { return now_; },
            .isKeyDown = [this](VirtualKeyCode vk) { return keys_.count(vk) > 0; },
            .updateLandscape =
                [this] {
                  ++updates_;
                  now_ += updateCost_;
                },
            .seaLevel = [this] { return seaLevel_; },
            .terminate = [this] { ++terminated_; },
            .reachedEdge = [this] { ++edges_; }};
  }

  float Heading() const {  // degrees about the vertical, 0 = +Z
    const Vector3f d = camera_.Direction();
    return float(std::atan2(d.x, d.z) * 180 / M_PI);
  }
  float Elevation() const { return float(std::asin(camera_.Direction().y) * 180 / M_PI); }

  Scene scene_;
  DummyCube cube_{&scene_.Root()};
  Camera camera_{&cube_};
  FakeTerrain renderer_{&cube_};
  uint32_t now_ = 1000;
  uint32_t updateCost_ = 0;
  std::set<VirtualKeyCode> keys_;
  float seaLevel_ = 0;
  int updates_ = 0, terminated_ = 0, edges_ = 0;
  FlightControl flight_{camera_, renderer_, Hooks()};
};

TEST_F(FlightTest, TheCameraFloatsItsHeightAboveTheHigherOfTerrainAndSea) {
  const struct {
    float terrain, sea, camHeight, y;
  } cases[] = {
      {3, 0, 6, 9},     // over land
      {-4, 0, 6, 6},    // over open sea
      {-4, 1, 6, 7},    // a raised sea
      {0, 0, 0.2f, 1},  // never below 1.0
  };
  for (const auto& c : cases) {
    renderer_.height = [&](const Vector4f&) { return c.terrain; };
    seaLevel_ = c.sea;
    flight_.SetCamHeight(c.camHeight);
    camera_.SetPosition({16, 123, 16});  // whatever it was before
    flight_.ProcessKeyboard(0.0);
    EXPECT_FLOAT_EQ(camera_.Position().y, c.y) << c.terrain << " " << c.sea << " " << c.camHeight;
  }
}

// The flight stops at the world's edge on either axis and says so once each time it gets
// there; it never wraps, and flying back in goes on as usual.
TEST_F(FlightTest, TheFlightStopsAtTheWorldsEdgeWithANotice) {
  flight_.SetSpeedMultiplier(100);
  struct Case {
    Vector3f direction;
    double x, z;  // frame units, where the camera starts
    double stopX, stopZ;
  };
  const double e = cWorldEdge;
  for (const Case& c :
       {Case{{-1, 0, 0}, -e + 10, 0, -e, 0}, Case{{1, 0, 0}, e - 10, 5, e, 5},
        Case{{0, 0, 1}, 1e9, e - 1, 1e9, e}, Case{{0, 0, -1}, -3, -e + 10, -3, -e}}) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
    camera_.SetDirection(c.direction);
    camera_.SetUp({0, 1, 0});
    camera_.SetFramePosition({c.x, 50, c.z});
    keys_.clear();
    flight_.ProcessKeyboard(0.1);  // inside the world: the last case's edge is left behind
    keys_ = {VK_UP, VK_SHIFT};
    edges_ = 0;
    for (int frame = 0; frame < 5; ++frame) {
      flight_.ProcessKeyboard(0.1);
      camera_.RecentreOrigin();
    }
    EXPECT_EQ(camera_.FramePosition().x, c.stopX);
    EXPECT_EQ(camera_.FramePosition().z, c.stopZ);
    EXPECT_EQ(edges_, 1);
    // Back in, and out again: one more notice.
    camera_.SetDirection(c.direction * -1.0f);
    camera_.SetUp({0, 1, 0});
    flight_.ProcessKeyboard(0.1);
    EXPECT_LT(std::max(std::abs(camera_.FramePosition().x), std::abs(camera_.FramePosition().z)),
              e);
    camera_.SetDirection(c.direction);
    camera_.SetUp({0, 1, 0});
    flight_.ProcessKeyboard(0.1);
    flight_.ProcessKeyboard(0.1);
    EXPECT_EQ(edges_, 2);
  }
}

TEST_F(FlightTest, TheHeightIsTakenUnderTheCamerasWorldPosition) {
  Vector4f asked{};
  renderer_.height = [&](const Vector4f& p) {
    asked = p;
    return 0.0f;
  };
  flight_.ProcessKeyboard(0.0);
  EXPECT_FLOAT_EQ(asked.x, 16 * 7);
  EXPECT_FLOAT_EQ(asked.z, 16 * 7);
}

TEST_F(FlightTest, PageDownHeldLongStopsAtExactlyOne) {
  keys_ = {VK_NEXT};
  flight_.ProcessKeyboard(2.0);
  EXPECT_EQ(flight_.CamHeight(), 1.0f);
  keys_ = {VK_PRIOR, VK_SHIFT};
  flight_.ProcessKeyboard(0.5);
  EXPECT_FLOAT_EQ(flight_.CamHeight(), 26.0f);
}

TEST_F(FlightTest, ShiftAndUpForOneSecondFlyFiftyFrameUnits) {
  flight_.Start();
  keys_ = {VK_SHIFT, VK_UP};
  now_ += 1000;
  flight_.Frame();
  const Vector3f p = camera_.Position();
  EXPECT_NEAR(std::hypot(p.x - 16, p.z - 16), 50, 1e-3);
}

TEST_F(FlightTest, ArrowsTurnAtFiftyDegreesPerSecond) {
  keys_ = {VK_RIGHT};
  flight_.ProcessKeyboard(0.5);
  EXPECT_NEAR(std::fabs(Heading()), 25, 1e-3);
  keys_ = {VK_LEFT};
  flight_.ProcessKeyboard(0.5);
  EXPECT_NEAR(Heading(), 0, 1e-3);
}

TEST_F(FlightTest, EscapeEndsTheProgramBeforeTheHeightRule) {
  keys_ = {VK_ESCAPE, VK_UP};
  flight_.ProcessKeyboard(1.0);
  EXPECT_EQ(terminated_, 1);
  EXPECT_FLOAT_EQ(camera_.Position().y, 50);  // not put back above the ground this time
  EXPECT_FLOAT_EQ(camera_.Position().z, 26);  // the arrows before it still acted
}

TEST_F(FlightTest, TheLandscapeIsUpdatedOnlyAfterMoreThan250Ms) {
  flight_.Start();  // last update at 1000
  const struct {
    uint32_t at;
    int updates;
  } frames[] = {{1100, 0}, {1250, 0} /* exactly 250: not yet */, {1251, 1},
                {1400, 1}, {1501, 1} /* 250 after 1251 */,       {1502, 2}};
  for (const auto& f : frames) {
    now_ = f.at;
    flight_.Frame();
    EXPECT_EQ(updates_, f.updates) << "at " << f.at;
  }
}

TEST_F(FlightTest, TheUpdateTimeIsTakenAfterASlowUpdate) {
  flight_.Start();
  updateCost_ = 700;
  now_ = 1300;
  flight_.Frame();
  EXPECT_EQ(flight_.LastUpdate(), 2000u);
  // The next frame's step includes the generation time.
  keys_ = {VK_UP};
  now_ = 2000;
  const float z = camera_.Position().z;
  flight_.Frame();
  EXPECT_NEAR(camera_.Position().z - z, 10 * 0.7, 1e-4);
}

TEST_F(FlightTest, TheTimeStepSurvivesTheTickCounterWrapping) {
  now_ = 0xFFFFFF00u;  // 256 ms before the wrap
  flight_.Start();
  keys_ = {VK_UP};
  now_ = 100;
  flight_.Frame();
  EXPECT_NEAR(camera_.Position().z - 16, 10 * 0.356, 1e-4);
  EXPECT_EQ(updates_, 1);  // 356 ms across the wrap
}

TEST_F(FlightTest, TheBarShowsThePositionBeforeTheFramesControls) {
  flight_.Start();
  keys_ = {VK_UP};
  now_ += 100;
  flight_.Frame();
  EXPECT_EQ(flight_.PositionText(), "16.000,50.000,16.000");
}

TEST_F(FlightTest, DraggingTurnsOrPitchesOneDegreePerPixel) {
  flight_.MouseDown(100, 100);
  flight_.MouseMove(ssLeft, 110, 105);  // wider than high: turn right by 10
  EXPECT_NEAR(std::fabs(Heading()), 10, 1e-3);
  EXPECT_NEAR(Elevation(), 0, 1e-3);
  flight_.MouseMove(ssLeft, 115, 90);  // up by 15: pitch up
  EXPECT_NEAR(Elevation(), 15, 1e-3);
  flight_.MouseMove(ssLeft, 122, 97);  // 7 and 7: a tie pitches (down by 7)
  EXPECT_NEAR(Elevation(), 8, 1e-3);
}

TEST_F(FlightTest, MouseMovesWithoutTheLeftButtonChangeNothing) {
  flight_.MouseDown(100, 100);
  flight_.MouseMove(ssRight, 300, 100);
  flight_.MouseMove(0, 300, 400);
  EXPECT_NEAR(Heading(), 0, 1e-4);
  EXPECT_NEAR(Elevation(), 0, 1e-4);
  // The last drag position is still (100, 100): this move turns by 20, not by -180.
  flight_.MouseMove(ssLeft, 120, 100);
  EXPECT_NEAR(std::fabs(Heading()), 20, 1e-3);
}

// The wheel's ladder: powers of 1.25, ends reached exactly, the way back exact.
TEST_F(FlightTest, TheWheelStepsTheSpeedByAQuarterWithinATenthAndAHundredfold) {
  EXPECT_EQ(flight_.SpeedMultiplier(), 1.0);
  const struct {
    int steps;
    double expected;
  } walk[] = {{1, 1.25},
              {1, 1.5625},
              {-2, 1.0},
              {-1, 0.8},
              {-9, std::pow(1.25, -10)},
              {-1, 0.1} /* end */,
              {-5, 0.1},
              {1, std::pow(1.25, -10)},
              {10, 1.0},
              {20, std::pow(1.25, 20)},
              {1, 100.0} /* end */,
              {3, 100.0},
              {-1, std::pow(1.25, 20)},
              {-20, 1.0}};
  for (const auto& w : walk) {
    flight_.StepSpeed(w.steps);
    EXPECT_DOUBLE_EQ(flight_.SpeedMultiplier(), w.expected) << "after " << w.steps;
  }
  EXPECT_EQ(flight_.SpeedMultiplier(), 1.0);  // exactly: no rounding crept in

  // A value set between two rungs steps to the next rung each way.
  flight_.SetSpeedMultiplier(3.0);
  flight_.StepSpeed(1);
  EXPECT_DOUBLE_EQ(flight_.SpeedMultiplier(), std::pow(1.25, 5));  // 3.05
  flight_.SetSpeedMultiplier(3.0);
  flight_.StepSpeed(-1);
  EXPECT_DOUBLE_EQ(flight_.SpeedMultiplier(), std::pow(1.25, 4));  // 2.44
  for (double bad : {0.0, 0.09, 100.5, -1.0, std::nan(""), double(INFINITY)})
    EXPECT_THROW(flight_.SetSpeedMultiplier(bad), std::invalid_argument) << bad;
  EXPECT_DOUBLE_EQ(flight_.SpeedMultiplier(),
                   std::pow(1.25, 4));  // a refused value changes nothing
}

TEST_F(FlightTest, TheMultiplierSpeedsUpFlyingButNotTurningOrClimbing) {
  flight_.SetSpeedMultiplier(2.5);
  keys_ = {VK_UP, VK_RIGHT, VK_PRIOR, VK_SHIFT};
  flight_.ProcessKeyboard(0.1);
  EXPECT_NEAR(std::fabs(Heading()), 25, 1e-3);    // 50 * 5 * 0.1
  EXPECT_NEAR(flight_.CamHeight(), 6 + 5, 1e-4);  // 10 * 5 * 0.1
  const Vector3f p = camera_.Position();
  EXPECT_NEAR(std::hypot(p.x - 16, p.z - 16), 12.5, 1e-3);  // 10 * 2.5 * 5 * 0.1
  EXPECT_DOUBLE_EQ(flight_.FlightSpeed(), 125.0);           // the bar's figure, Shift included
  keys_ = {};
  flight_.ProcessKeyboard(0.1);
  EXPECT_DOUBLE_EQ(flight_.FlightSpeed(), 25.0);
}

TEST_F(FlightTest, LevelViewZeroesPitchAndRollAndKeepsTheHeading) {
  camera_.Turn(30);
  camera_.Pitch(40);
  camera_.Turn(25);  // about the pitched camera's own up: the horizon tilts
  const float heading = HeadingDegrees(camera_);
  flight_.LevelView();
  EXPECT_NEAR(HeadingDegrees(camera_), heading, 1e-3);
  EXPECT_NEAR(camera_.Direction().y, 0, 1e-6);  // no pitch
  EXPECT_NEAR(camera_.Up().y, 1, 1e-6);         // no roll: the top of the screen is up
  // Looking straight down, the heading is where the top of the screen points.
  camera_.SetDirection({0, -1, 0});
  camera_.SetUp({-1, 0, 0});  // the top of the screen points along -X: heading 90
  flight_.LevelView();
  EXPECT_NEAR(HeadingDegrees(camera_), 90, 1e-3);
  EXPECT_NEAR(camera_.Direction().x, -1, 1e-6);
}

TEST_F(FlightTest, KeepingTheHorizonLevelTurnsAboutTheWorldsUpAndLimitsThePitch) {
  // As designed (off): a pitched camera that turns tilts the horizon.
  flight_.MouseDown(0, 0);
  flight_.MouseMove(ssLeft, 0, -40);  // pitch up 40
  keys_ = {VK_RIGHT};
  flight_.ProcessKeyboard(1.0);
  EXPECT_GT(std::fabs(Cross(camera_.Direction(), camera_.Up()).y), 0.1) << "no tilt as designed";

  flight_.SetKeepHorizonLevel(true);  // takes the roll out, keeps heading and pitch
  EXPECT_NEAR(Cross(camera_.Direction(), camera_.Up()).y, 0, 1e-6);
  const float pitch = PitchDegrees(camera_);
  flight_.ProcessKeyboard(1.0);  // turn right 50 about the world's up
  EXPECT_NEAR(Cross(camera_.Direction(), camera_.Up()).y, 0, 1e-6);
  EXPECT_NEAR(PitchDegrees(camera_), pitch, 1e-3);
  flight_.MouseDown(0, 0);
  flight_.MouseMove(ssLeft, 30, 0);  // a mouse turn too
  EXPECT_NEAR(Cross(camera_.Direction(), camera_.Up()).y, 0, 1e-6);

  // A long drag up or down stops at 89 degrees; the world never turns upside down.
  for (int dy : {-500, 1000}) {
    flight_.MouseDown(0, 0);
    const float heading = HeadingDegrees(camera_);
    flight_.MouseMove(ssLeft, 0, dy);
    EXPECT_NEAR(PitchDegrees(camera_), dy < 0 ? 89 : -89, 1e-3) << dy;
    EXPECT_NEAR(HeadingDegrees(camera_), heading, 1e-2);
    EXPECT_GT(camera_.Up().y, 0);  // upright
  }
}

}  // namespace
}  // namespace nesoria
