// Holds the frame within its budget by setting the frame's detail from the recent frame
// times. The detail moves along a ladder made of levers, lowered in order: first the radius
// within which tiles are drawn at full resolution, then, when that is gone, a coarser bintree
// precision, and last, when the geometry can give no more, the resolution the 3D view is drawn
// at (the render scale). It is fed the time each frame took and answers the detail to draw the
// next one with; it knows nothing of the renderer or the clock, so a test drives it with
// made-up series.
//
// The rules, after the dynamic-resolution governors of game engines, are made not to pump:
// - the detail moves along the ladder, one small step at a time, at most once every
//   cWindowFrames frames (a window), except for a cut;
// - two frames in a row over the budget cut at once, by up to cMaxCutSteps steps as far as
//   they missed it; a window with cMissesForCut misses cuts one step;
// - cTightWindowsForCut windows in a row whose median is above cTightShare of the budget
//   (headroom shrinking, nothing missed yet) cut one step;
// - only cGoodWindowsForRaise good windows in a row raise it, one step, never back up the
//   whole way at once. A window is good when its second-longest frame, grown by what the
//   raise is expected to cost, would not make the next window tight. What a step costs is
//   learnt whenever the level moves by one (the ratio of the two levels' median frames);
//   until then it is taken as cAssumedRaiseCost. A raise of the render scale is expected to
//   cost at least the ratio of the pixels it draws, since frames at a lowered scale are bound
//   by them, and is judged by the window's longest frame. So a raise that was cut again is not
//   tried again while nothing has changed, and comes back once the frames get cheaper (open sea);
// - a raise cut again within cProbationWindows also doubles the good windows the next raise
//   needs (up to cMaxGoodWindows), which fall back once the level has held for
//   cSettledWindows.
// - a lever for slow frames only (the render scale) is lowered only while a window of frames
//   at the current level has its median above cTightShare of the budget: stray misses of a
//   busy machine lower the cheaper levers, never the whole picture's resolution. Down to a
//   rung that slow frames have reached before, since that lever was last back at its top,
//   misses cut it as they cut any other: a scale raised again over cheap frames (open sea)
//   goes back down when they stop being cheap, rather than missing now and then. Below the
//   full scale, where the frames are bound by fill, a single miss cuts a scale raised from a
//   lower one, or one whose frames take most of the budget (cHeavyShare).
// - a frame bound by fill (a large window) is not made cheaper by the geometry: once two
//   cuts of the near field's geometry in a row (since the last raise) were measured to change
//   the frames by cNoGainCost or less, a cut of frames slow as a rule goes straight past the
//   geometry's other rungs to the first of the render scale, rather than walk them while about
//   every other frame misses; and half a window of frames then tells frames slow as a rule.
// So where every frame fits the budget with some room, nothing ever changes: the full detail
// is what is seen whenever the frames fit. Below the ladder's last rung (the floor) nothing
// goes. The levers are raised in the reverse order: the last lowered comes back first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace nesoria {

// What a frame is drawn with. Every member is relative to the program's own detail.
struct Detail {
  // Share of the full-resolution radius (0..1): 1 is the full radius, 0 none at all.
  double radius = 1;
  // Multiplies the bintrees' precision divisor (>= 1): 1 as specified, larger is coarser.
  double precision = 1;
  // Share of the window's resolution, in each direction, the 3D view is drawn at (0..1]: below
  // 1 the view is drawn smaller and scaled up to the window; the overlays are never scaled.
  double renderScale = 1;
  // Share of the far field's radius that is drawn (0..1), with the Horizon switch on.
  double far = 1;

  // The terrain at its full detail, the far field whole and the view at the window's
  // resolution.
  bool Full() const { return radius >= 1 && precision <= 1 && renderScale >= 1 && far >= 1; }
  friend bool operator==(const Detail&, const Detail&) = default;
};

// One lever of the governor's ladder: a member of Detail and the values it takes, from the
// full detail's (the first) down to its floor (the last), one rung each. A lever for slow
// frames only is lowered only while frames are slow as a rule (the median of those at the
// current level above the tight share), not for misses now and then: it costs the whole
// picture, and a busy machine's stray misses are not what it helps with.
struct Lever {
  double Detail::*member;
  std::span<const double> steps;
  bool forSlowFramesOnly = false;
};

// The radius in eighths down to a quarter. A tile leaving the radius is drawn as a bintree,
// far coarser than at full resolution up close: below a quarter, islands near the camera
// visibly lose their shape, while the frames get little cheaper.
inline constexpr double cRadiusSteps[] = {1.0, 0.875, 0.75, 0.625, 0.5, 0.375, 0.25};
// Bintrees within 1.5 times the specified precision, for the same reason.
inline constexpr double cPrecisionSteps[] = {1.0, 1.25, 1.5};
// The view's resolution in eighths down to a half in each direction: below that the picture
// turns visibly blocky, the bar and panel aside.
inline constexpr double cRenderScaleSteps[] = {1.0, 0.875, 0.75, 0.625, 0.5};

// The levers in the order they are lowered. Geometry first: where the frame is bound by
// fill (a large window), the radius and precision give little, and the render scale follows
// them. A lever that should give before another is put before it.
inline constexpr std::array<Lever, 3> cLevers{{{&Detail::radius, cRadiusSteps},
                                               {&Detail::precision, cPrecisionSteps},
                                               {&Detail::renderScale, cRenderScaleSteps, true}}};
// With the Horizon switch on, the far field's radius comes first, down to half (16 land
// tiles), before the near field's levers.
inline constexpr double cFarSteps[] = {1.0, 0.75, 0.5};
inline constexpr std::array<Lever, 4> cHorizonLevers{
    {{&Detail::far, cFarSteps},
     {&Detail::radius, cRadiusSteps},
     {&Detail::precision, cPrecisionSteps},
     {&Detail::renderScale, cRenderScaleSteps, true}}};

class FrameGovernor {
public:
  // Frames a window holds; the detail changes at most once a window, but for a cut.
  static constexpr int cWindowFrames = 8;
  // Frames over the budget in one window that cut one step at its end.
  static constexpr int cMissesForCut = 2;
  // The most steps one cut takes.
  static constexpr int cMaxCutSteps = 3;
  // A window is tight when its median is above this share of the budget.
  static constexpr double cTightShare = 0.85;
  static constexpr int cTightWindowsForCut = 2;
  // What a raise is taken to cost (the ratio of frame times) until it has been measured.
  static constexpr double cAssumedRaiseCost = 1.2;
  // Good windows in a row for a raise: twice as many as the tight ones for a cut, at first.
  static constexpr int cGoodWindowsForRaise = 2 * cTightWindowsForCut;
  static constexpr int cMaxGoodWindows = 64;
  // A cut within this many windows of a raise makes that raise a failure.
  static constexpr int cProbationWindows = 4;
  // Windows a level holds without a cut before a raise needs cGoodWindowsForRaise again.
  static constexpr int cSettledWindows = 64;
  // Below the full scale, a single miss among at least half a window of frames whose median is
  // above this share of the budget cuts the scale (as it does a scale raised from a lower one).
  static constexpr double cHeavyShare = 0.7;
  // A rung whose frames differ from the next one's by this ratio or less gave nothing, and
  // this many such rungs of geometry in a row tell a frame bound by fill.
  static constexpr double cNoGainCost = 1.03;
  static constexpr int cRungsWithoutGain = 2;

  // `budgetMs` is the time a frame may take: the display's refresh period. Not positive and
  // finite: 1000 / 60. The ladder is made of `levers`, lowered in their order, each from its
  // first step down to its last; whatever no lever moves stays as in `top` (a pinned render
  // scale, say). A lever without steps is left out.
  explicit FrameGovernor(double budgetMs, std::span<const Lever> levers = cLevers,
                         const Detail& top = {});

  // The rungs from the full detail (0) down to the floor (FloorLevel()): the first lever
  // lowered one step at a time down to its floor, then the next, and so on.
  static std::vector<Detail> Ladder(std::span<const Lever> levers, const Detail& top = {});

  double BudgetMs() const { return budgetMs_; }
  // 0 is the full detail, FloorLevel() the floor.
  int Level() const { return level_; }
  int FloorLevel() const { return int(ladder_.size()) - 1; }
  const Detail& Current() const { return ladder_[size_t(level_)]; }
  const std::vector<Detail>& Rungs() const { return ladder_; }
  // The far field's radius is one of the levers (the Horizon switch is on).
  bool FarLever() const { return farLever_; }

  // One frame took `ms`; returns true when the detail for the next frame changed.
  // Frames whose time says nothing about the detail (a negative or not finite time) are left
  // out, as after Interrupt.
  bool AddFrame(double ms);
  // Forgets the frames seen so far: the next judgement waits for a fresh window. For frames
  // whose time did not come from drawing (a ring of land tiles made, a window restored).
  void Interrupt();

  // Good windows the next raise needs (tests).
  int GoodWindowsNeeded() const { return goodNeeded_; }
  // What a raise from `level` is expected to cost: the ratio of the frame times one rung up
  // to those at `level` (at least 1), cAssumedRaiseCost until measured.
  double RaiseCost(int level) const { return raiseCost_[size_t(level)]; }
  // What the raise from the current level is expected to cost: the learnt cost, and for a
  // raise of the render scale at least the ratio of the pixels drawn.
  double ExpectedRaiseCost() const;
  // The raise from the current level is one of the render scale.
  bool RaisesRenderScale() const;

private:
  // Moves `steps` down (positive) or up the ladder within its ends; true if it moved. Down,
  // it goes onto a rung of a lever for slow frames only when `slow`.
  bool Step(int steps, bool slow = false);
  // Median of the latest `n` frames (1..cWindowFrames).
  double Median(int n) const;
  // The window that has just been completed, judged; true if the level changed.
  bool JudgeWindow();
  double Frame(int back) const;  // 0 is the latest frame

  double budgetMs_;
  std::vector<Detail> ladder_;
  std::vector<bool> forSlowFramesOnly_;  // a rung each: its lever's
  // A rung each: of the near field's geometry (its radius or its precision; the far field's
  // radius is cheap whatever bounds the frame, and tells nothing of it).
  std::vector<bool> nearGeometry_;
  bool farLever_ = false;
  int level_ = 0;
  // The deepest level reached since the levers for slow frames only were last all at their
  // first step: down to it, misses alone may lower those levers.
  int deepest_ = 0;
  std::array<double, cWindowFrames> history_{};  // the latest window, a ring
  int next_ = 0;                                 // where the next frame goes
  // Frames since the last change (or interruption), all at the current level.
  int framesAtLevel_ = 0;
  int tightWindows_ = 0, goodWindows_ = 0;
  int goodNeeded_ = cGoodWindowsForRaise;
  // Windows since the last raise (or a large number); windows since the last cut.
  int windowsSinceRaise_ = 1 << 20;
  int windowsSinceCut_ = 0;
  // After a one-rung move, the level it left and the median frame there, until the frames at
  // the new level are in: then the step's cost is learnt.
  bool measuring_ = false;
  int measuredFrom_ = 0;
  double measuredFromMedian_ = 0;
  std::vector<double> raiseCost_;  // a rung each
  // Cuts of the near field's geometry in a row since the last raise, the latest measured, that
  // changed the frames by cNoGainCost or less.
  int geometryWithoutGain_ = 0;
  // The step between `level` and the rung above, from the median frames at both.
  void LearnCost(int levelA, double medianA, int levelB, double medianB);
};

}  // namespace nesoria
