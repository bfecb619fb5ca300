// Tests of the frame governor: when it cuts the detail, how far, and when it raises it again.
#include "app/timing/frame_governor.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace nesoria {
namespace {

constexpr double cBudget = 1000.0 / 60;

// Made-up frame times: the time of frame `n` drawn at ladder level `level`.
using Series = std::function<double(int n, int level)>;

// Noise in [-1, 1), the same on every run.
struct Noise {
  std::mt19937 gen{12345};
  double operator()() { return double(gen()) / 2147483648.0 - 1.0; }
};

struct Flight {
  std::vector<int> levels;   // the level after each frame
  std::vector<int> changes;  // frames after which the level changed
  int reversals = 0;         // a raise after a cut or a cut after a raise
};

Flight Fly(FrameGovernor& g, int frames, const Series& series) {
  Flight run;
  int lastDirection = 0;
  for (int n = 0; n < frames; ++n) {
    const int before = g.Level();
    const bool changed = g.AddFrame(series(n, before));
    EXPECT_EQ(changed, g.Level() != before) << "frame " << n;
    EXPECT_GE(g.Level(), 0);
    EXPECT_LE(g.Level(), g.FloorLevel());
    if (changed) {
      run.changes.push_back(n);
      const int direction = g.Level() > before ? 1 : -1;
      if (lastDirection != 0 && direction != lastDirection) ++run.reversals;
      lastDirection = direction;
    }
    run.levels.push_back(g.Level());
  }
  return run;
}

// With the far field on, its radius is the first lever: frames that a shorter far field brings
// within the budget leave the near field's detail whole; frames that stay over it take the
// near field down too, to the floor, where the far field still reaches half its radius.
TEST(FrameGovernor, WithTheFarFieldItsRadiusIsCutFirst) {
  FrameGovernor g(cBudget, cHorizonLevers);
  EXPECT_TRUE(g.FarLever());
  Fly(g, 600, [](int, int level) { return level < 2 ? 20.0 : 11.0; });
  EXPECT_EQ(g.Current().radius, 1.0);
  EXPECT_EQ(g.Current().precision, 1.0);
  EXPECT_LT(g.Current().far, 1.0);

  FrameGovernor heavy(cBudget, cHorizonLevers);
  Fly(heavy, 600, [](int, int) { return 40.0; });
  EXPECT_EQ(heavy.Level(), heavy.FloorLevel());
  EXPECT_EQ(heavy.Current().far, 0.5);
  const Detail nearFloor = FrameGovernor(cBudget).Rungs().back();
  EXPECT_EQ(heavy.Current().radius, nearFloor.radius);

  // Without it, the ladder is the near field's alone.
  FrameGovernor near(cBudget);
  EXPECT_FALSE(near.FarLever());
  Fly(near, 600, [](int, int) { return 40.0; });
  EXPECT_EQ(near.Current(), nearFloor);
}

TEST(FrameGovernor, FramesThatFitNeverChangeTheDetail) {
  struct Case {
    std::string name;
    Series series;
  };
  auto noise = std::make_shared<Noise>();
  const std::vector<Case> cases = {
      {"steady 10 ms", [](int, int) { return 10.0; }},
      {"noisy between 5 and 14 ms", [noise](int, int) { return 9.5 + 4.5 * (*noise)(); }},
      // A land tile arriving now and then: one long frame, never two in a row.
      {"10 ms, every ninth frame 40 ms", [](int n, int) { return n % 9 == 8 ? 40.0 : 10.0; }},
      {"just below a tight median", [](int n, int) { return n % 2 ? 14.0 : 14.1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameGovernor g(cBudget);
    const Flight run = Fly(g, 3000, c.series);
    EXPECT_TRUE(run.changes.empty());
    EXPECT_TRUE(g.Current().Full());
  }
}

TEST(FrameGovernor, TwoMissesInARowCutAtOnceAsDeepAsTheyMissed) {
  struct Case {
    double missMs;
    int level;
  };
  for (const Case c : {Case{20, 1}, Case{30, 2}, Case{40, 3}, Case{500, 3}}) {
    SCOPED_TRACE(c.missMs);
    FrameGovernor g(cBudget);
    for (int i = 0; i < 5; ++i)
      EXPECT_FALSE(g.AddFrame(10));
    EXPECT_FALSE(g.AddFrame(c.missMs));
    EXPECT_TRUE(g.AddFrame(c.missMs));
    EXPECT_EQ(g.Level(), c.level);
    // The frames after the cut are judged at the new level only.
    EXPECT_FALSE(g.AddFrame(c.missMs));
    EXPECT_TRUE(g.AddFrame(c.missMs));
  }
}

TEST(FrameGovernor, MissesApartCutOneStepAtTheEndOfTheirWindow) {
  FrameGovernor g(cBudget);
  const double window[] = {10, 20, 10, 10, 20, 10, 10, 10};
  for (int i = 0; i < 7; ++i)
    EXPECT_FALSE(g.AddFrame(window[i]));
  EXPECT_TRUE(g.AddFrame(window[7]));
  EXPECT_EQ(g.Level(), 1);
}

TEST(FrameGovernor, ShrinkingHeadroomCutsOneStepEveryTwoWindows) {
  FrameGovernor g(cBudget);
  // Frames that fit the budget but leave little room (the median above the tight share),
  // each rung of detail a little cheaper than the one before.
  const Flight run = Fly(g, 64, [](int, int level) { return 16.5 - 0.6 * level; });
  EXPECT_EQ(run.changes, (std::vector<int>{15, 31, 47, 63}));
  EXPECT_EQ(g.Level(), 4);
}

TEST(FrameGovernor, NeverGoesBelowTheFloor) {
  FrameGovernor g(cBudget);
  const Flight run = Fly(g, 1000, [](int, int) { return 200.0; });
  EXPECT_EQ(g.Level(), g.FloorLevel());
  EXPECT_EQ(g.Current(), (Detail{.radius = 0.25, .precision = 1.5, .renderScale = 0.5}));
  EXPECT_LE(run.changes.size(), size_t(g.FloorLevel()));
  // Cut quickly (onto the render scale once a window at the terrain's floor is slow), then held.
  EXPECT_LT(run.changes.back(), 40);
}

TEST(FrameGovernor, StepsBackUpOneRungAtATimeAfterSustainedHeadroom) {
  FrameGovernor g(cBudget);
  g.AddFrame(40);
  g.AddFrame(40);
  ASSERT_EQ(g.Level(), 3);
  const int good = FrameGovernor::cGoodWindowsForRaise * FrameGovernor::cWindowFrames;
  const Flight run = Fly(g, 1000, [](int, int) { return 5.0; });
  EXPECT_EQ(run.changes, (std::vector<int>{good - 1, 2 * good - 1, 3 * good - 1}));
  for (size_t i = 0; i < run.changes.size(); ++i)
    EXPECT_EQ(run.levels[size_t(run.changes[i])], 2 - int(i));
  EXPECT_TRUE(g.Current().Full());
}

TEST(FrameGovernor, ARaiseThatCostsTooMuchIsNotTriedAgainWhileNothingChanges) {
  FrameGovernor g(cBudget);
  Noise noise;
  // Rung 4 draws in 10 ms, everything above it in 15 ms: a raise from 4 is always cut again.
  const Series costly = [&](int, int level) { return (level >= 4 ? 10.0 : 15.0) + 0.3 * noise(); };
  const Flight run = Fly(g, 20000, costly);
  EXPECT_EQ(g.Level(), 4);
  EXPECT_LE(run.reversals, 2);
  ASSERT_FALSE(run.changes.empty());
  EXPECT_LT(run.changes.back(), 300);
  EXPECT_GT(g.RaiseCost(4), 1.3);

  // Over open sea everything is cheap again: the detail comes back, one rung at a time.
  const Flight back = Fly(g, 2000, [](int, int) { return 5.0; });
  EXPECT_TRUE(g.Current().Full());
  EXPECT_EQ(back.changes.size(), 4u);
  EXPECT_EQ(back.reversals, 0);
}

TEST(FrameGovernor, SettlesWithoutOscillatingOnANoisyLoadThatFallsWithTheDetail) {
  FrameGovernor g(cBudget);
  Noise noise;
  // Each rung is 5 % cheaper than the one above; the frames jitter by +-1.5 ms.
  const Flight run =
      Fly(g, 20000, [&](int, int level) { return 20.0 * (1 - 0.05 * level) + 1.5 * noise(); });
  EXPECT_EQ(run.reversals, 0);
  ASSERT_FALSE(run.changes.empty());
  EXPECT_LT(run.changes.back(), 2000);
  EXPECT_GT(g.Level(), 3);  // 17 ms and more miss the budget
  EXPECT_LT(g.Level(), g.FloorLevel());
}

// The ladder: each lever lowered in its order, one step a rung, down to its floor, before the
// next one moves; what no lever moves stays as given.
TEST(FrameGovernor, TheLadderLowersItsLeversInOrder) {
  const std::vector<Detail> ladder = FrameGovernor::Ladder(cLevers);
  ASSERT_EQ(ladder.size(), 13u);
  EXPECT_TRUE(ladder.front().Full());
  EXPECT_EQ(ladder[6], (Detail{.radius = 0.25}));
  EXPECT_EQ(ladder[8], (Detail{.radius = 0.25, .precision = 1.5}));
  EXPECT_EQ(ladder[9], (Detail{.radius = 0.25, .precision = 1.5, .renderScale = 0.875}));
  EXPECT_EQ(ladder.back(), (Detail{.radius = 0.25, .precision = 1.5, .renderScale = 0.5}));
  // The render scale moves only once the geometry is at its floor.
  for (size_t i = 0; i < 8; ++i)
    EXPECT_EQ(ladder[i].renderScale, 1) << i;

  // Another order, and a value held by no lever.
  const Lever scaleFirst[] = {{&Detail::renderScale, cRenderScaleSteps},
                              {&Detail::precision, cPrecisionSteps}};
  const std::vector<Detail> other = FrameGovernor::Ladder(scaleFirst, {.radius = 0.5});
  ASSERT_EQ(other.size(), 7u);
  EXPECT_EQ(other[0], (Detail{.radius = 0.5}));
  EXPECT_EQ(other[4], (Detail{.radius = 0.5, .renderScale = 0.5}));
  EXPECT_EQ(other[6], (Detail{.radius = 0.5, .precision = 1.5, .renderScale = 0.5}));
  EXPECT_EQ(FrameGovernor::Ladder({}, {.renderScale = 0.75}),
            (std::vector<Detail>{{.renderScale = 0.75}}));
}

// A frame bound by fill, as at full screen: the geometry's rungs make it no cheaper, the
// render scale does (by the pixels drawn). The governor goes through the geometry to the
// render scale, holds where the frames fit, never below a half, and does not pump; with
// sustained headroom the scale comes back first, then the geometry.
TEST(FrameGovernor, AFrameBoundByFillIsHeldByTheRenderScale) {
  Noise noise;
  const std::vector<Detail> ladder = FrameGovernor::Ladder(cLevers);
  const auto fill = [&](double fullMs) {
    return [&noise, &ladder, fullMs](int, int level) {
      const double s = ladder[size_t(level)].renderScale;
      return 3.0 + fullMs * s * s + 0.8 * noise();
    };
  };
  struct Case {
    double fullMs;   // the view's fill at the window's resolution
    double settled;  // the scale whose frames fit without being tight
  };
  for (const Case c : {Case{16, 0.75}, Case{20, 0.625}, Case{30, 0.5}, Case{200, 0.5}}) {
    SCOPED_TRACE(c.fullMs);
    FrameGovernor g(cBudget);
    const Flight run = Fly(g, 20000, fill(c.fullMs));
    EXPECT_EQ(g.Current().renderScale, c.settled);
    EXPECT_LE(run.reversals, 2);
    ASSERT_FALSE(run.changes.empty());
    EXPECT_LT(run.changes.back(), 2000);  // settled, then held
    for (int level : run.levels)
      EXPECT_GE(g.Rungs()[size_t(level)].renderScale, 0.5);
  }

  // Open sea and a small view: everything comes back, the render scale before the geometry.
  FrameGovernor g(cBudget);
  Fly(g, 2000, fill(200));
  ASSERT_EQ(g.Level(), g.FloorLevel());
  const Flight back = Fly(g, 20000, [](int, int) { return 4.0; });
  EXPECT_TRUE(g.Current().Full());
  EXPECT_EQ(back.reversals, 0);
  ASSERT_EQ(back.changes.size(), size_t(g.FloorLevel()));
  // The first raises wait for cGoodWindowsForRaise good windows each: sustained headroom.
  EXPECT_GE(back.changes[0],
            FrameGovernor::cGoodWindowsForRaise * FrameGovernor::cWindowFrames - 1);
  EXPECT_EQ(g.Rungs()[size_t(back.levels[size_t(back.changes[3])])].renderScale, 1);
  EXPECT_EQ(g.Rungs()[size_t(back.levels[size_t(back.changes[3])])].precision, 1.5);
}

// Full screen on this project's machines, as measured in a flight: the geometry gives nothing
// (each of its rungs about 1 %), the frames at the full scale are about at the budget, and a
// lowered scale is cheaper only at one half (the smooth blit over the window costs about what
// the pixels save; a doubling costs less). Having seen two rungs of geometry give nothing, the
// governor goes straight to the render scale rather than walk the other rungs while about
// every other frame misses.
TEST(FrameGovernor, AFrameBoundByFillGoesPastTheGeometryOnceItGivesNothing) {
  Noise noise;
  const std::vector<Detail> ladder = FrameGovernor::Ladder(cLevers);
  const auto fullScreen = [&](int, int level) {
    const Detail& d = ladder[size_t(level)];
    const double s = d.renderScale;
    const double ms = s >= 1 ? 16.6 : s >= 0.75 ? 17.0 : s >= 0.625 ? 15.5 : 10.0;
    return ms * (1 + 0.01 * (d.radius - 0.25)) + 0.6 * noise();
  };
  FrameGovernor g(cBudget);
  int misses = 0, atHalf = -1;
  for (int n = 0; n < 600; ++n) {
    const double ms = fullScreen(n, g.Level());
    misses += ms > cBudget;
    g.AddFrame(ms);
    if (atHalf < 0 && g.Current().renderScale == 0.5) atHalf = n;
  }
  EXPECT_EQ(g.Current().renderScale, 0.5);
  // Walking every rung took 71 frames to one half, with 40 misses.
  EXPECT_GT(atHalf, 0);
  EXPECT_LT(atHalf, 60);
  EXPECT_LT(misses, 30);
}

// Only cuts of the near field's geometry tell a frame bound by fill. With the far field, its
// radius comes first and gives nothing (it is cheap to draw); raises over open sea cost nothing
// either. Neither says anything of fill: over land the near field's radius, which does help, is
// walked each time, and the render scale is never touched.
TEST(FrameGovernor, OnlyCutsOfTheNearFieldsGeometryTellAFrameBoundByFill) {
  const std::vector<Detail> ladder = FrameGovernor::Ladder(cHorizonLevers);
  FrameGovernor g(cBudget, cHorizonLevers);
  const Series land = [&](int, int level) { return 9 + 6 * ladder[size_t(level)].radius; };
  std::vector<int> levels;
  for (int island = 0; island < 3; ++island) {
    const Flight over = Fly(g, 2000, land);
    EXPECT_EQ(g.Current().far, 0.5);
    EXPECT_EQ(g.Current().radius, 0.75);
    levels.insert(levels.end(), over.levels.begin(), over.levels.end());
    const Flight sea = Fly(g, 2000, [](int, int) { return 5.0; });
    EXPECT_TRUE(g.Current().Full());
    levels.insert(levels.end(), sea.levels.begin(), sea.levels.end());
  }
  for (int level : levels)
    ASSERT_EQ(ladder[size_t(level)].renderScale, 1);
}

// A busy machine: frames with room, and now and then two that miss. The terrain's detail
// gives way (it is cheap to lower), the render scale never: the frames are not slow as a rule.
TEST(FrameGovernor, StrayMissesNeverLowerTheRenderScale) {
  for (const int every : {16, 24, 40}) {
    SCOPED_TRACE(every);
    FrameGovernor g(cBudget);
    const Flight run = Fly(g, 20000, [every](int n, int) { return n % every < 2 ? 40.0 : 8.0; });
    for (int level : run.levels)
      ASSERT_EQ(g.Rungs()[size_t(level)].renderScale, 1);
  }
  // Nor lower it further once slow frames have lowered it: single misses among cheap frames
  // (a busy machine's) leave a lowered scale where it is, or let it rise.
  const std::vector<Detail> ladder = FrameGovernor::Ladder(cLevers);
  FrameGovernor g(cBudget);
  Fly(g, 200, [&](int, int level) { return ladder[size_t(level)].renderScale < 1 ? 12.0 : 20.0; });
  const double lowered = g.Current().renderScale;
  ASSERT_LT(lowered, 1);
  const Flight busy = Fly(g, 20000, [](int n, int) { return n % 20 == 19 ? 25.0 : 7.0; });
  for (int level : busy.levels)
    ASSERT_GE(g.Rungs()[size_t(level)].renderScale, lowered);
}

// A view bound by fill that needed a scale of one half, then cheaper (open sea): the scale is
// raised, and when two frames in a row miss there now and then, it goes back down to where
// the frames held, rather than keep missing. Back at the full scale, stray misses leave it.
TEST(FrameGovernor, AScaleRaisedAgainGoesBackDownOnMisses) {
  const std::vector<Detail> ladder = FrameGovernor::Ladder(cLevers);
  FrameGovernor g(cBudget);
  Fly(g, 2000, [&ladder](int, int level) {
    const double s = ladder[size_t(level)].renderScale;
    return 3.0 + 40 * s * s;  // a half: 13 ms
  });
  ASSERT_EQ(g.Current().renderScale, 0.5);
  // A half: 9 ms; five eighths: 12.4 ms, with a pair of frames 6 ms longer every 64 frames.
  const auto cheaper = [&ladder](int n, int level) {
    const double s = ladder[size_t(level)].renderScale;
    return 3.0 + 24 * s * s + (n % 64 < 2 ? 6.0 : 0.0);
  };
  const Flight run = Fly(g, 20000, cheaper);
  // Each raise may cost the pair of misses that ends it (it is tried again once the level has
  // held for a while), no more; most of the flight is at the scale where the frames hold.
  int misses = 0, raises = 0, atRaised = 0;
  for (size_t n = 0; n < run.levels.size(); ++n) {
    const int level = n > 0 ? run.levels[n - 1] : g.FloorLevel();
    misses += cheaper(int(n), level) > cBudget;
    atRaised += g.Rungs()[size_t(level)].renderScale > 0.5;
    raises += n > 0 && run.levels[n] < run.levels[n - 1];
  }
  EXPECT_LE(misses, 2 * raises + 2);
  EXPECT_LT(atRaised, 20000 / 10);
  EXPECT_GE(g.Current().renderScale, 0.5);

  // Frames that fit at the full scale bring it back to 1; then stray misses keep it there.
  Fly(g, 20000, [](int, int) { return 4.0; });
  ASSERT_TRUE(g.Current().Full());
  const Flight busy = Fly(g, 20000, [](int n, int) { return n % 24 < 2 ? 40.0 : 8.0; });
  for (int level : busy.levels)
    ASSERT_EQ(g.Rungs()[size_t(level)].renderScale, 1);
}

// Open sea teaches that raising the render scale is cheap; over land the frames are bound by
// the pixels drawn. A raise from there is judged by the pixels it adds, not by what the sea
// taught: it is made only where the raised frames would still fit, so none misses.
TEST(FrameGovernor, ARaiseOfTheRenderScaleIsJudgedByThePixelsItAdds) {
  const std::vector<Detail> ladder = FrameGovernor::Ladder(cLevers);
  FrameGovernor g(cBudget);
  // A frame: `base` ms, and `perPixel` ms for the whole window's pixels.
  const auto fill = [&ladder](double base, double perPixel) {
    return [&ladder, base, perPixel](int, int level) {
      const double s = ladder[size_t(level)].renderScale;
      return base + perPixel * s * s;
    };
  };
  Fly(g, 2000, fill(2.5, 60));  // a half: 17.5 ms, the floor
  ASSERT_EQ(g.Level(), g.FloorLevel());
  Fly(g, 4000, fill(6, 4));  // open sea: up to the full scale, each step a few per cent
  ASSERT_TRUE(g.Current().Full());
  Fly(g, 2000, fill(2.5, 60));
  ASSERT_EQ(g.Current().renderScale, 0.5);
  // Land: a half 9 ms, five eighths 12.7 ms, three quarters 17.1 ms (a miss).
  const auto land = fill(2.5, 26);
  const Flight run = Fly(g, 20000, land);
  int misses = 0;
  for (size_t n = 1; n < run.levels.size(); ++n)
    misses += land(int(n), run.levels[n - 1]) > cBudget;
  EXPECT_EQ(misses, 0);
  EXPECT_EQ(g.Current().renderScale, 0.625);
}

// A view bound by fill over land, cheap over the sea between islands: each stretch of sea
// raises the render scale, each island brings it back down. On land five eighths fits but for
// a heavier frame now and then (a tile adopted), which misses; one half always fits. A single
// miss takes the scale down, where two in a row or two in a window used to (five eighths then
// lingered over the island, missing every sixteenth frame): after short stretches of sea,
// where the scale went up one rung from one half, whatever the frames; after long ones, where
// it went back to the top and came down by cuts, where the frames take most of the budget.
TEST(FrameGovernor, ARaisedScaleThatMissesOnceGoesBackDown) {
  Noise noise;
  const std::vector<Detail> ladder = FrameGovernor::Ladder(cLevers);
  // Frames at five eighths and one half, and what a heavier frame adds.
  const auto land = [&](double fiveEighths, double half, double heavier) {
    return [&, fiveEighths, half, heavier](int n, int level) {
      const double s = ladder[size_t(level)].renderScale;
      const double ms = s >= 1       ? 28
                        : s >= 0.875 ? 22
                        : s >= 0.75  ? 18
                        : s >= 0.625 ? fiveEighths
                                     : half;
      return ms + (n % 16 == 15 ? heavier : 0) + 0.5 * noise();
    };
  };
  struct Case {
    int sea;  // frames of each stretch of sea
    double fiveEighths, half, heavier;
  };
  for (const Case c : {Case{60, 10, 7, 8}, Case{2000, 13, 9.5, 5}}) {
    SCOPED_TRACE(c.sea);
    FrameGovernor g(cBudget);
    Fly(g, 2000, land(15, 9.5, 5));  // heavier land first: down to one half
    ASSERT_EQ(g.Current().renderScale, 0.5);
    const Series overIsland = land(c.fiveEighths, c.half, c.heavier);
    int misses = 0;
    for (int island = 0; island < 5; ++island) {
      Fly(g, c.sea, [](int, int) { return 5.0; });
      for (int n = 0; n < 600; ++n) {
        const double ms = overIsland(n, g.Level());
        // Those at five eighths: the island's arrival at the full scale costs either way.
        misses += ms > cBudget && g.Current().renderScale == 0.625;
        g.AddFrame(ms);
      }
    }
    EXPECT_LE(misses, 5);  // one an island at most
    EXPECT_EQ(g.Current().renderScale, 0.5);
  }
}

// Frames bound by fill with a heavier one in each window (a tile adopted, say): at a half
// every frame fits, one scale up the heavier ones would miss. The scale stays at a half.
TEST(FrameGovernor, TheRenderScaleIsRaisedOnlyWhereTheLongestFramesWouldFit) {
  const std::vector<Detail> ladder = FrameGovernor::Ladder(cLevers);
  FrameGovernor g(cBudget);
  Fly(g, 2000, [](int, int) { return 40.0; });
  ASSERT_EQ(g.Level(), g.FloorLevel());
  // A half: 6 ms, and 12 ms every eighth frame; five eighths: 9.4 and 18.75 ms.
  const auto heavy = [&ladder](int n, int level) {
    const double s = ladder[size_t(level)].renderScale;
    return 24 * s * s * (n % 8 == 3 ? 2 : 1);
  };
  const Flight run = Fly(g, 20000, heavy);
  int misses = 0;
  for (size_t n = 1; n < run.levels.size(); ++n)
    misses += heavy(int(n), run.levels[n - 1]) > cBudget;
  EXPECT_EQ(misses, 0);
  EXPECT_EQ(g.Current().renderScale, 0.5);
}

// A pinned render scale: the governor moves the terrain's levers only.
TEST(FrameGovernor, WithoutTheRenderScalesLeverTheScaleNeverMoves) {
  const Lever geometry[] = {cLevers[0], cLevers[1]};
  FrameGovernor g(cBudget, geometry, {.renderScale = 0.75});
  EXPECT_EQ(g.FloorLevel(), 8);
  const Flight run = Fly(g, 1000, [](int, int) { return 200.0; });
  EXPECT_EQ(g.Current(), (Detail{.radius = 0.25, .precision = 1.5, .renderScale = 0.75}));
  for (int level : run.levels)
    EXPECT_EQ(g.Rungs()[size_t(level)].renderScale, 0.75);
}

TEST(FrameGovernor, FramesApartFromDrawingStartAFreshWindow) {
  struct Case {
    std::string name;
    std::function<void(FrameGovernor&)> between;
  };
  const std::vector<Case> cases = {
      {"Interrupt", [](FrameGovernor& g) { g.Interrupt(); }},
      {"NaN", [](FrameGovernor& g) { g.AddFrame(std::numeric_limits<double>::quiet_NaN()); }},
      {"infinite", [](FrameGovernor& g) { g.AddFrame(std::numeric_limits<double>::infinity()); }},
      {"negative", [](FrameGovernor& g) { g.AddFrame(-1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameGovernor g(cBudget);
    EXPECT_FALSE(g.AddFrame(30));
    c.between(g);
    // Not two misses in a row of drawing, and no window of eight yet.
    for (int i = 0; i < 7; ++i)
      EXPECT_FALSE(g.AddFrame(i == 0 ? 30 : 10));
    EXPECT_EQ(g.Level(), 0);
  }
}

TEST(FrameGovernor, AnUnknownBudgetIsASixtiethOfASecond) {
  for (double budget : {0.0, -4.0, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity()})
    EXPECT_DOUBLE_EQ(FrameGovernor(budget).BudgetMs(), 1000.0 / 60) << budget;
  EXPECT_DOUBLE_EQ(FrameGovernor(1000.0 / 144).BudgetMs(), 1000.0 / 144);
}

}  // namespace
}  // namespace nesoria
