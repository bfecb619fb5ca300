// Tests of the detail control: the governor's detail reaches the world; a pinned one stays.
#include "app/run/detail_control.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/timing/main_thread_queue.h"
#include "app/world/world.h"

namespace nesoria {
namespace {

struct NoHost : WindowHost {
  void SetCaption(const std::string&) override {}
  void Terminate() override {}
  bool CloseRequested() const override { return false; }
};

class DetailControlTest : public ::testing::Test {
protected:
  NoHost host_;
  MainThreadQueue queue_;
  World world_{host_, queue_};
  static constexpr double cBudget = 1000.0 / 60;
};

// Two missed frames in a row cut the detail at once; what the governor decides reaches the
// world's terrain.
TEST_F(DetailControlTest, TheGovernorsDetailReachesTheWorld) {
  world_.SetDetail({.radius = 0.5});
  DetailControl control(world_, std::nullopt, std::nullopt, cBudget);
  EXPECT_TRUE(world_.CurrentDetail().Full());  // the governor starts at the full detail
  control.FrameDone({.ms = 40, .viewDrawn = true});
  control.FrameDone({.ms = 40, .viewDrawn = true});
  EXPECT_EQ(world_.CurrentDetail(), control.Governor().Rungs()[3]);
  EXPECT_EQ(control.Governor().Level(), 3);
}

// Frames that made land, uploaded textures or showed only the waiting message took their
// time for reasons the detail has no part in: they never count as misses.
TEST_F(DetailControlTest, FramesThatMadeLandOrShowedNoViewAreLeftOut) {
  const std::vector<FrameReport> skipped = {
      {.ms = 40, .ringMade = true, .viewDrawn = true},
      {.ms = 40, .viewDrawn = false},
      {.ms = 40, .viewDrawn = true, .landTilesMade = 1},
      {.ms = 40, .viewDrawn = true, .texturesUploaded = 4},
  };
  for (const FrameReport& other : skipped) {
    DetailControl control(world_, std::nullopt, std::nullopt, cBudget);
    control.FrameDone({.ms = 40, .viewDrawn = true});
    control.FrameDone(other);
    control.FrameDone({.ms = 40, .viewDrawn = true});  // not two misses in a row
    EXPECT_TRUE(world_.CurrentDetail().Full());
  }
}

TEST_F(DetailControlTest, APinnedDetailNeverChanges) {
  for (const Detail pinned :
       {Detail{}, Detail{.radius = 0.25, .precision = 1.5}, Detail{.radius = 0.3}}) {
    DetailControl control(world_, pinned, std::nullopt, cBudget);
    EXPECT_TRUE(control.Pinned());
    EXPECT_EQ(world_.CurrentDetail(), pinned);
    for (double ms : {200.0, 200.0, 1.0, 1.0, 1.0})
      for (int i = 0; i < 40; ++i)
        control.FrameDone({.ms = ms, .viewDrawn = true});
    EXPECT_EQ(world_.CurrentDetail(), pinned);
  }
}

// The render scale: with a pinned detail it is 1, or the pinned scale; pinned alone, the
// governor moves the terrain only and every frame keeps the scale.
TEST_F(DetailControlTest, APinnedRenderScaleIsKept) {
  const struct {
    std::optional<Detail> detail;
    std::optional<double> scale;
    Detail atFloor;  // after many missed frames
  } cases[] = {
      {Detail{.radius = 0.5}, std::nullopt, {.radius = 0.5}},
      {Detail{.radius = 0.5}, 0.75, {.radius = 0.5, .renderScale = 0.75}},
      {std::nullopt, 0.75, {.radius = 0.25, .precision = 1.5, .renderScale = 0.75}},
      {std::nullopt, std::nullopt, {.radius = 0.25, .precision = 1.5, .renderScale = 0.5}},
  };
  for (const auto& c : cases) {
    DetailControl control(world_, c.detail, c.scale, cBudget);
    for (int i = 0; i < 400; ++i)
      control.FrameDone({.ms = 200, .viewDrawn = true});
    EXPECT_EQ(world_.CurrentDetail(), c.atFloor) << c.scale.value_or(-1);
  }
}

}  // namespace
}  // namespace nesoria
