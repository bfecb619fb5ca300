// Tests of the bar's line: its fields, their labels and the order they go in when narrow.
#include "app/overlays/bar.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace nesoria {
namespace {

// Seven pixels a character, as a fixed-width font would measure ("°" is two bytes, one glyph).
float Measure(const std::string& text) {
  float n = 0;
  // UTF-8 continuation bytes (10xxxxxx) add nothing, so a glyph counts once, at its first byte:
  // "heading 90°" is 12 bytes but 11 glyphs, 77 px.
  for (unsigned char c : text)
    n += (c & 0xC0) != 0x80 ? 7 : 0;
  return n;
}

std::vector<std::string> Texts(const std::vector<BarItem>& items) {
  std::vector<std::string> texts;
  for (const BarItem& i : items)
    texts.push_back(i.text);
  return texts;
}

TEST(BarLayout, TheLabelledFieldsFollowThePositionAndTheSeedIsTheLastToGoWhenNarrow) {
  const BarFields f{.position = "16.000,6.000,16.000",  // 19 characters: 133 px
                    .headingDegrees = 89.6,
                    .speed = 12.5,
                    .tileX = -1,
                    .tileZ = 0,
                    .seed = 0};
  const std::vector<std::string> all = {"16.000,6.000,16.000", "heading 90\xC2\xB0", "speed 12.5",
                                        "tile -1, 0", "seed 0"};
  // Taken by importance: 133 + 20 + 42 (seed) = 195, + 20 + 77 (heading) = 292, + 20 + 70
  // (speed) = 382, + 20 + 70 (tile) = 472. Shown in their order, the seed last.
  const struct {
    // The sums are tried exactly and one pixel short: 472 holds all five fields, 471 drops the
    // tile. At 291 the speed would still fit without the heading (195 + 20 + 70 = 285) but is left
    // out: after the first field that does not fit, no less important one is tried. The position
    // stays even at width 0.
    float width;
    // Indexes into `all`, in the order shown from left to right.
    std::vector<size_t> shown;
  } cases[] = {{610, {0, 1, 2, 3, 4}},
               {472, {0, 1, 2, 3, 4}},
               {471, {0, 1, 2, 4}},
               {382, {0, 1, 2, 4}},
               {381, {0, 1, 4}},
               {292, {0, 1, 4}},
               {291, {0, 4}},
               {195, {0, 4}},
               {194, {0}},
               {133, {0}},
               {60, {0}},
               {0, {0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const std::vector<BarItem> items = LayOutBar(f, c.width, Measure, 20);
    std::vector<std::string> expected;
    for (size_t i : c.shown)
      expected.push_back(all[i]);
    EXPECT_EQ(Texts(items), expected);
    // Stops here on an empty result, since items[0] is read next.
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0].x, 0);  // the position always first, exactly as given
    // A dropped field leaves no hole. At 292 the heading starts at 133 + 20 = 153 and the seed at
    // 153 + 77 + 20 = 250, ending exactly at 292.
    for (size_t i = 1; i < items.size(); ++i)
      EXPECT_EQ(items[i].x, items[i - 1].x + Measure(items[i - 1].text) + 20);
  }
}

TEST(BarLayout, HeadingsAreWholeDegreesBelow360AndNoPositionMeansAnEmptyBar) {
  // 359.6 rounds up to a full turn and must read 0, not 360; a negative heading gains a turn, so
  // -90 reads 270.
  const struct {
    double degrees;
    const char* text;
  } cases[] = {{0, "heading 0\xC2\xB0"},
               {359.4, "heading 359\xC2\xB0"},
               {359.6, "heading 0\xC2\xB0"},
               {-90, "heading 270\xC2\xB0"}};
  for (const auto& c : cases)
    EXPECT_EQ(BarExtraTexts({.position = "x", .headingDegrees = c.degrees})[0], c.text);
  // The extra texts have fixed places (heading 0, tile 2, seed 3, detail 4) and are made even when
  // the position is empty; only the layout needs a position.
  EXPECT_EQ(BarExtraTexts({.position = "", .tileX = 3, .tileZ = -12, .seed = -7})[2],
            "tile 3, -12");
  EXPECT_EQ(BarExtraTexts({.position = "", .seed = -7})[3], "seed -7");
  // Before the first frame the bar is as it always was: empty.
  EXPECT_TRUE(LayOutBar({}, 600, Measure, 20).empty());
}

// Below the full detail the bar says so, after the seed; it goes before the seed when narrow.
TEST(BarLayout, TheDetailShowsOnlyBelowFullAndIsTheLastButOneToGo) {
  const struct {
    double radius, precision, scale;
    const char* text;
  } texts[] = {{1, 1, 1, ""},
               {0.625, 1, 1, "detail 62%"},
               {0.999, 1, 1, "detail 99%"},
               {0, 1, 1, "detail 0%"},
               {0.25, 1.5, 1, "detail 25% coarse x1.5"},
               {0.25, 1.25, 1, "detail 25% coarse x1.25"},
               // The render scale, once below 1, after the terrain's detail or alone.
               {0.25, 1.5, 0.875, "detail 25% coarse x1.5 scale 87%"},
               {0.25, 1.5, 0.5, "detail 25% coarse x1.5 scale 50%"},
               {1, 1, 0.75, "scale 75%"}};
  for (const auto& t : texts)
    EXPECT_EQ(BarExtraTexts({.position = "",
                             .detailRadius = t.radius,
                             .detailPrecision = t.precision,
                             .renderScale = t.scale})[4],
              t.text);

  const BarFields f{.position = "16.000,6.000,16.000",  // 133 px
                    .headingDegrees = 0,
                    .speed = 10,
                    .seed = 0,
                    .detailRadius = 0.5};
  // 133 + 20 + 42 (seed) = 195, + 20 + 70 (detail 50%) = 285, + 20 + 70 (heading 0°) = 375.
  EXPECT_EQ(Texts(LayOutBar(f, 375, Measure, 20)),
            (std::vector<std::string>{"16.000,6.000,16.000", "heading 0\xC2\xB0", "seed 0",
                                      "detail 50%"}));
  EXPECT_EQ(Texts(LayOutBar(f, 374, Measure, 20)),
            (std::vector<std::string>{"16.000,6.000,16.000", "seed 0", "detail 50%"}));
  EXPECT_EQ(Texts(LayOutBar(f, 284, Measure, 20)),
            (std::vector<std::string>{"16.000,6.000,16.000", "seed 0"}));
}

}  // namespace
}  // namespace nesoria
