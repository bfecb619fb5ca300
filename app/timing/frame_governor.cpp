// The frame governor: the detail that keeps frames within budget, from recent frame times.
#include "app/timing/frame_governor.h"

#include <algorithm>
#include <cmath>

namespace nesoria {

FrameGovernor::FrameGovernor(double budgetMs, std::span<const Lever> levers, const Detail& top)
    : budgetMs_(budgetMs > 0 && std::isfinite(budgetMs) ? budgetMs : 1000.0 / 60),
      ladder_(Ladder(levers, top)),
      forSlowFramesOnly_{false},
      nearGeometry_{false},
      raiseCost_(ladder_.size(), cAssumedRaiseCost) {
  for (const Lever& lever : levers) {
    for (size_t i = 1; i < lever.steps.size(); ++i) {
      forSlowFramesOnly_.push_back(lever.forSlowFramesOnly);
      nearGeometry_.push_back(lever.member == &Detail::radius ||
                              lever.member == &Detail::precision);
    }
    if (lever.member == &Detail::far && lever.steps.size() > 1) farLever_ = true;
  }
}

std::vector<Detail> FrameGovernor::Ladder(std::span<const Lever> levers, const Detail& top) {
  Detail rung = top;
  for (const Lever& lever : levers)
    if (!lever.steps.empty()) rung.*lever.member = lever.steps.front();
  std::vector<Detail> ladder{rung};
  for (const Lever& lever : levers)
    for (size_t i = 1; i < lever.steps.size(); ++i) {
      rung.*lever.member = lever.steps[i];
      ladder.push_back(rung);
    }
  return ladder;
}

namespace {

// The first `n` of a window's frames in ascending order (insertion sort: eight at most).
void SortFrames(std::array<double, FrameGovernor::cWindowFrames>& frames, int n) {
  for (int i = 1; i < n; ++i) {
    const double v = frames[size_t(i)];
    int j = i;
    for (; j > 0 && frames[size_t(j - 1)] > v; --j)
      frames[size_t(j)] = frames[size_t(j - 1)];
    frames[size_t(j)] = v;
  }
}

}  // namespace

double FrameGovernor::Frame(int back) const {
  return history_[size_t((next_ - 1 - back + 2 * cWindowFrames) % cWindowFrames)];
}

double FrameGovernor::Median(int n) const {
  std::array<double, cWindowFrames> frames{};
  for (int i = 0; i < n; ++i)
    frames[size_t(i)] = Frame(i);
  SortFrames(frames, n);
  return (frames[size_t((n - 1) / 2)] + frames[size_t(n / 2)]) / 2;
}

void FrameGovernor::Interrupt() { framesAtLevel_ = 0; }

bool FrameGovernor::AddFrame(double ms) {
  if (!(ms >= 0) || !std::isfinite(ms)) {
    Interrupt();
    return false;
  }
  history_[size_t(next_)] = ms;
  next_ = (next_ + 1) % cWindowFrames;
  ++framesAtLevel_;

  // A miss at a lowered render scale raised from a lower one, or among frames that take most
  // of the budget: the frames are bound by fill here (slow frames lowered it), and every one
  // that misses is a hitch of the whole picture. At a scale only cut to, among cheap frames, a
  // miss is a busy machine's, as at the full scale.
  if (Frame(0) > budgetMs_ && forSlowFramesOnly_[size_t(level_)]) {
    const int seen = std::min(framesAtLevel_, cWindowFrames);
    const bool heavy = seen >= cWindowFrames / 2 && Median(seen) > cHeavyShare * budgetMs_;
    if ((level_ < deepest_ || heavy) && Step(1, true)) return true;
  }
  // Two misses in a row: the frames are already visibly late, so waiting out the window would
  // only add more. The cut goes as deep as they missed by.
  if (framesAtLevel_ >= 2 && Frame(0) > budgetMs_ && Frame(1) > budgetMs_) {
    const double mean = (Frame(0) + Frame(1)) / 2;
    const int steps =
        std::min(cMaxCutSteps, 1 + int(mean > 1.5 * budgetMs_) + int(mean > 2 * budgetMs_));
    // Slow as a rule takes a whole window of frames at this level to tell; a frame known to be
    // bound by fill, half of one.
    const int seen = std::min(framesAtLevel_, cWindowFrames);
    const int needed =
        geometryWithoutGain_ >= cRungsWithoutGain ? cWindowFrames / 2 : cWindowFrames;
    const bool slow = seen >= needed && Median(seen) > cTightShare * budgetMs_;
    if (Step(steps, slow)) return true;
  }
  if (framesAtLevel_ >= cWindowFrames && framesAtLevel_ % cWindowFrames == 0) return JudgeWindow();
  return false;
}

bool FrameGovernor::RaisesRenderScale() const {
  return level_ > 0 &&
         ladder_[size_t(level_ - 1)].renderScale > ladder_[size_t(level_)].renderScale;
}

double FrameGovernor::ExpectedRaiseCost() const {
  double cost = raiseCost_[size_t(level_)];
  // A larger render scale draws more pixels, and a frame drawn at a lowered scale is bound by
  // them: a raise costs at least their ratio, whatever frames over open sea taught.
  if (RaisesRenderScale() && ladder_[size_t(level_)].renderScale > 0) {
    const double ratio =
        ladder_[size_t(level_ - 1)].renderScale / ladder_[size_t(level_)].renderScale;
    cost = std::max(cost, ratio * ratio);
  }
  return cost;
}

void FrameGovernor::LearnCost(int levelA, double medianA, int levelB, double medianB) {
  const bool aUpper = levelA < levelB;
  const double upper = aUpper ? medianA : medianB, lower = aUpper ? medianB : medianA;
  if (!(lower > 0)) return;
  const size_t rung = size_t(std::max(levelA, levelB));
  raiseCost_[rung] = std::max(1.0, upper / lower);
  // Only cuts tell: over open sea, where a raise is made, nothing costs anything.
  if (nearGeometry_[rung] && levelB > levelA)
    geometryWithoutGain_ = upper / lower <= cNoGainCost ? geometryWithoutGain_ + 1 : 0;
}

bool FrameGovernor::JudgeWindow() {
  ++windowsSinceRaise_;
  if (++windowsSinceCut_ >= cSettledWindows) goodNeeded_ = cGoodWindowsForRaise;

  std::array<double, cWindowFrames> window{};
  int misses = 0;
  for (int i = 0; i < cWindowFrames; ++i) {
    window[size_t(i)] = Frame(i);
    if (window[size_t(i)] > budgetMs_) ++misses;
  }
  SortFrames(window, cWindowFrames);
  const double median = Median(cWindowFrames);
  const double secondLongest = window[cWindowFrames - 2];
  if (measuring_) {
    LearnCost(measuredFrom_, measuredFromMedian_, level_, median);
    measuring_ = false;
  }

  if (misses >= cMissesForCut) return Step(1, median > cTightShare * budgetMs_);
  if (median > cTightShare * budgetMs_) {
    goodWindows_ = 0;
    return ++tightWindows_ >= cTightWindowsForCut && Step(1, true);
  }
  // The whole picture's resolution is raised only where even the window's longest frame would
  // still fit: a raise there that misses costs every pixel of the view.
  const double judged = RaisesRenderScale() ? window[cWindowFrames - 1] : secondLongest;
  if (judged * ExpectedRaiseCost() <= cTightShare * budgetMs_) {
    tightWindows_ = 0;
    return ++goodWindows_ >= goodNeeded_ && Step(-1);
  }
  goodWindows_ = 0;
  return false;
}

bool FrameGovernor::Step(int steps, bool slow) {
  int target = std::clamp(level_ + steps, 0, FloorLevel());
  // Bound by fill: the geometry's other rungs would only add frames that miss.
  if (steps > 0 && slow && geometryWithoutGain_ >= cRungsWithoutGain &&
      nearGeometry_[size_t(target)]) {
    const auto scale =
        std::find(forSlowFramesOnly_.begin() + target, forSlowFramesOnly_.end(), true);
    if (scale != forSlowFramesOnly_.end()) target = int(scale - forSlowFramesOnly_.begin());
  }
  if (!slow)
    while (target > level_ && target > deepest_ && forSlowFramesOnly_[size_t(target)])
      --target;
  tightWindows_ = goodWindows_ = 0;
  if (target == level_) return false;
  // The frames seen here so far, however few, are all there is to learn from when a move
  // into this level is cut short.
  const int seen = std::min(framesAtLevel_, int(cWindowFrames));
  const double median = seen >= 2 ? Median(seen) : 0;
  if (measuring_ && seen >= 2) LearnCost(measuredFrom_, measuredFromMedian_, level_, median);
  measuring_ = std::abs(target - level_) == 1 && seen >= 2;
  measuredFrom_ = level_;
  measuredFromMedian_ = median;
  // Raised, the frames have changed: what the geometry gives is to be learnt anew.
  if (target < level_) geometryWithoutGain_ = 0;
  if (target > level_) {
    // Cut back soon after a raise: the next try waits longer.
    if (windowsSinceRaise_ <= cProbationWindows)
      goodNeeded_ = std::min(2 * goodNeeded_, cMaxGoodWindows);
    windowsSinceCut_ = 0;
    windowsSinceRaise_ = 1 << 20;
  } else {
    windowsSinceRaise_ = 0;
  }
  level_ = target;
  deepest_ = std::max(deepest_, level_);
  // Back at the top of every lever for slow frames only: stray misses no longer lower them.
  if (std::none_of(forSlowFramesOnly_.begin(), forSlowFramesOnly_.begin() + level_ + 1,
                   [](bool b) { return b; }))
    deepest_ = level_;
  // Frames drawn at the old level say nothing about the new one.
  Interrupt();
  return true;
}

}  // namespace nesoria
