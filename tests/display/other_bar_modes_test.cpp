// The Center, Inverse and Bass/C/Treble bars, the reset on nullstill and the
// mappings of the band values.
#include <string>

#include "core/state.h"
#include "display/bars.h"
#include "display_fixture.h"
#include "ui/menu_bar.h"

namespace display_testing {
namespace {

// Runs the bar modes frame by frame and compares the bar ends and the pixels with worked values.
// Band values count downwards: 450 is silence and a smaller number is louder. Each mode maps them
// to end rows of its own, and a frame starts from where the last one left the bars and markers, so
// growth, slow shrinking and marker hold depend on the order of the frame calls in a test. The
// screen geometry also depends on ui::meny_on_off: without the menu, the Center and Inverse bars
// start higher up.
constexpr int bar_left(int n) { return 5 + 45 * (n - 1); }
// Both edges are inclusive: bar 1 covers columns 5 to 44 and bar 14 columns 590 to 629, with five
// blank columns between neighbours.
constexpr int bar_right(int n) { return 44 + 45 * (n - 1); }
// Two rows of colour 2 alternate with two of colour 0. The phase comes from the screen row, not
// from the bar's top, so a growing or shrinking bar keeps its stripes in place: row 105 (105 & 3 =
// 1) is 2, row 106 is 0.
constexpr uint8_t pattern_at(int y) { return (y & 3) < 2 ? 2 : 0; }

class BarModes : public DisplayTest {
 protected:
  // Rows top..bottom of columns x1..x2 show the growing pattern.
  bool patterned(int x1, int x2, int top, int bottom) {
    // Both limits are inclusive, and an empty range would count as patterned.
    for (int y = top; y <= bottom; ++y)
      for (int x = x1; x <= x2; ++x)
        if (at(x, y) != pattern_at(y)) return false;
    return true;
  }
};

TEST_F(BarModes, CenterLoudestBandIsMirroredAboutTheMiddleRow) {
  set_mode(center);
  Bands bands = all_bands(450);
  // Bands is indexed from 0 but core::stolpe from 1, so this is bar 1. Its end is 280 - (450 -
  // 100) / 2 = 105, and the mirrored end is 280 + 175 = 455.
  bands[0] = 100;
  frame(bands);
  EXPECT_EQ(core::stolpe[1], 105);
  EXPECT_TRUE(patterned(bar_left(1), bar_right(1), 105, 455));
  EXPECT_TRUE(all_of(bar_left(1), 81, bar_right(1), 104, 0));
  EXPECT_TRUE(all_of(bar_left(1), 456, bar_right(1), 479, 0));
}

TEST_F(BarModes, CenterSilentBandShowsNoBar) {
  set_mode(center);
  // Repeated silent frames must leave nothing behind either, not even a dot on the middle row 280.
  for (int i = 0; i < 3; ++i) frame(450);
  EXPECT_EQ(core::stolpe[4], 280);
  EXPECT_TRUE(all_of(0, 81, 639, 479, 0));
}

TEST_F(BarModes, CenterWithoutMenuMirrorsAboutRow240) {
  set_mode(center);
  ui::meny_on_off = 0;
  Bands bands = all_bands(450);
  bands[13] = 250;  // 240 - 100
  frame(bands);
  EXPECT_EQ(core::stolpe[14], 140);
  EXPECT_TRUE(patterned(bar_left(14), bar_right(14), 140, 340));
  // 341 & 3 is 1, a row that would have colour 2 if the pattern ran on, so 0 shows that the lower
  // half ends at row 340.
  EXPECT_EQ(at(bar_left(14), 341), 0);
  EXPECT_EQ(at(bar_left(14), 139), 0);
}

TEST_F(BarModes, CenterShrinkErasesBothHalves) {
  set_mode(center);
  frame(100);  // ends at 105 and 455
  frame(450);  // 14 rows a frame back towards 280
  EXPECT_EQ(core::stolpe[1], 119);
  EXPECT_TRUE(all_of(bar_left(1), 105, bar_right(1), 118, 0));
  // The lower end mirrors the upper about 280: 280 + (280 - 119) = 441, so the 14 rows below it
  // must be cleared as well.
  EXPECT_TRUE(all_of(bar_left(1), 442, bar_right(1), 455, 0));
  EXPECT_TRUE(patterned(bar_left(1), bar_right(1), 120, 440));
}

TEST_F(BarModes, InverseHangsFromTheTopWithItsMarkerBelow) {
  set_mode(inverse);
  Bands bands = all_bands(450);
  bands[0] = 300;  // 550 - 300 = 250
  frame(bands);
  EXPECT_EQ(core::stolpe[1], 250);
  EXPECT_TRUE(patterned(bar_left(1), bar_right(1), 100, 250));
  // The marker's three rows start one row below the bar end, on the side away from the base.
  EXPECT_TRUE(all_of(bar_left(1), 251, bar_right(1), 253, 3));
}

TEST_F(BarModes, InverseSteadyValueErasesItsLowerEndRow) {
  set_mode(inverse);
  frame(300);
  // The bar end is already on row 250, so this frame neither grows nor shrinks the bar.
  frame(300);
  EXPECT_EQ(core::stolpe[1], 250);
  EXPECT_TRUE(patterned(bar_left(1), bar_right(1), 100, 249));
  EXPECT_EQ(at(bar_left(1), 250), 0);
  EXPECT_TRUE(all_of(bar_left(1), 251, bar_right(1), 253, 3));
}

struct InverseStep {
  int menu;
  int16_t from, to;  // band values
  int16_t drawn;     // the bar end after one frame
};

class InverseShrink : public BarModes, public testing::WithParamInterface<InverseStep> {};

// The distance to the new end picks the step: below 10 rows the bar rises one row, from 10 rows on
// it rises 15, limited to the base row (100 with the menu, 20 without). The step is not cut to the
// target: from 250 towards 240 the end goes to 235. A louder value is followed in one frame.
TEST_P(InverseShrink, RisesOneOrFifteenRowsNeverAboveTheTop) {
  const InverseStep& c = GetParam();
  set_mode(inverse);
  ui::meny_on_off = int16_t(c.menu);
  frame(c.from);
  frame(c.to);
  EXPECT_EQ(core::stolpe[1], c.drawn);
}

// The rows come from 550 - band with the menu and 470 - band without. In the third case 105 is
// five rows from 100, so one step gives 104; in the fifth, 30 - 15 = 15 is raised to 20.
INSTANTIATE_TEST_SUITE_P(Steps, InverseShrink,
                         testing::Values(InverseStep{1, 300, 309, 249},    // 250 -> 241: 9 rows, one row
                                         InverseStep{1, 300, 310, 235},    // 250 -> 240: 10 rows, 15 rows
                                         InverseStep{1, 445, 450, 104},    // stops at row 100
                                         InverseStep{0, 445, 450, 24},     // 470 - 445 = 25 -> 24
                                         InverseStep{0, 440, 450, 20},     // 30 -> 20, at least 20
                                         InverseStep{1, 400, 300, 250}));  // growth at once

// Bars 1 to 4, 5 to 9 and 10 to 14 form the three groups. The first has four members, so its
// divisor differs, and the division drops the fraction: 401.5 becomes 401.
TEST_F(BarModes, BassCenterTrebleAreTheMeansOfTheirBars) {
  set_mode(bass_center_treble);
  const Bands bands = {400, 401, 402, 403, 300, 310, 320, 330, 345, 200, 210, 220, 230, 241};
  frame(bands);
  EXPECT_EQ(display::stolpe3[1], 401);  // 1606 / 4
  EXPECT_EQ(display::stolpe3[2], 321);  // 1605 / 5
  EXPECT_EQ(display::stolpe3[3], 220);  // 1101 / 5
}

TEST_F(BarModes, BassCenterTrebleDrawsThreeWideBarsWithMarkers) {
  set_mode(bass_center_treble);
  Bands bands = all_bands(450);
  // Bars 10 to 14 make up the third group, so its mean is exactly 250 while the other two stay
  // silent.
  for (int n = 10; n <= 14; ++n) bands[size_t(n - 1)] = 250;
  frame(bands);
  EXPECT_TRUE(patterned(430, 620, 250, 450));
  EXPECT_TRUE(all_of(430, 247, 620, 249, 3));
  // The columns just outside 430 to 620 must stay blank, which fixes the bar's width on both
  // sides.
  EXPECT_TRUE(all_of(429, 240, 429, 460, 0));
  EXPECT_TRUE(all_of(621, 240, 621, 460, 0));
  EXPECT_TRUE(all_of(10, 447, 200, 449, 3)) << "silent bass: marker on the base";
  EXPECT_TRUE(all_of(10, 450, 200, 450, 0));
}

TEST_F(BarModes, BassCenterTrebleSinksEightRowsAFrame) {
  set_mode(bass_center_treble);
  frame(300);
  const int16_t expected[] = {308, 316, 324};
  for (int16_t want : expected) {
    frame(450);
    EXPECT_EQ(display::stolpe3[2], want);
  }
  // Three steps of eight rows free rows 300 to 323, and all of them must have been erased.
  EXPECT_TRUE(all_of(220, 300, 410, 323, 0));
}

struct HoldCase {
  // Becomes part of the test's name, where googletest accepts letters, digits and underscores and
  // needs it to be unique.
  const char* name;
  int mode;
  int16_t loud;               // one frame of this band value sets the marker
  int x1, x2;                 // columns of the probed bar
  int held_top, dropped_top;  // first of the marker's three rows
};

class MarkerHold : public BarModes, public testing::WithParamInterface<HoldCase> {};

// The bar moves back to its base well within the sixty frames, 10 frames for Inverse and 19 for
// the three bars, so the marker is then held apart from the bar and drops straight to the base.
TEST_P(MarkerHold, HoldsSixtyFramesThenDropsToTheBar) {
  const HoldCase& c = GetParam();
  set_mode(c.mode);
  frame(c.loud);
  // Frame 1 was the loud one, so frames 2 to 61 are the sixty of the hold and the next frame is
  // the first with the marker moved.
  for (int f = 2; f <= 61; ++f) {
    frame(450);
    ASSERT_TRUE(all_of(c.x1, c.held_top, c.x2, c.held_top + 2, 3)) << c.name << " held at frame " << f;
  }
  frame(450);
  EXPECT_TRUE(all_of(c.x1, c.held_top, c.x2, c.held_top + 2, 0)) << c.name << ": old place erased";
  EXPECT_TRUE(all_of(c.x1, c.dropped_top, c.x2, c.dropped_top + 2, 3)) << c.name;
}

// For Inverse, 300 ends the bar at 250 and puts the marker at 251, later at 101 below base row
// 100. The three wide bars carry it above the top: 300 - 3 = 297, later 450 - 3 = 447.
INSTANTIATE_TEST_SUITE_P(
    Modes, MarkerHold,
    testing::Values(HoldCase{"inverse", inverse, 300, bar_left(6), bar_right(6), 251, 101},
                    HoldCase{"three_bands", bass_center_treble, 300, 220, 410, 297, 447}),
    [](const testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.name); });

struct ResetCase {
  const char* name;
  int mode;
  int menu;
  int16_t base;  // old_stolpe after the reset, -1 when left alone
};

class BarReset : public BarModes, public testing::WithParamInterface<ResetCase> {};

TEST_P(BarReset, PutsEveryBarOnItsModesBase) {
  const ResetCase& c = GetParam();
  set_mode(c.mode);
  ui::meny_on_off = int16_t(c.menu);
  // 123 and 7 match none of the values a reset writes, so an entry that still holds them was left
  // alone.
  for (int i = 0; i <= 14; ++i) {
    display::old_stolpe[i] = 123;
    display::h_age[i] = 7;
  }
  for (int i = 0; i <= 4; ++i) display::old_stolpe3[i] = 123;
  display::reset_bars();
  for (int i = 0; i <= 14; ++i) {
    EXPECT_EQ(display::old_stolpe[i], c.base < 0 ? 123 : c.base) << c.name << " entry " << i;
    EXPECT_EQ(display::maxpeek_array[i], 454) << c.name;
    // The three-bar mode keeps its hold counters in h_age3, so its reset leaves h_age as it was,
    // while the other modes tested set both arrays to 60.
    EXPECT_EQ(display::h_age[i], c.mode == bass_center_treble ? 7 : 60) << c.name;
  }
  for (int i = 0; i <= 4; ++i) {
    EXPECT_EQ(display::h_age3[i], 60);
    EXPECT_EQ(display::maxpeek_array3[i], 454);
  }
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(display::old_stolpe3[i], c.mode == bass_center_treble ? 450 : 123);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, BarReset,
    testing::Values(ResetCase{"center_menu", center, 1, 280}, ResetCase{"center_no_menu", center, 0, 240},
                    ResetCase{"normal", normal, 1, 450}, ResetCase{"inverse_menu", inverse, 1, 100},
                    ResetCase{"inverse_no_menu", inverse, 0, 20},
                    ResetCase{"three_bands", bass_center_treble, 1, -1}, ResetCase{"grid", grid, 0, -1},
                    ResetCase{"voice", voice, 1, -1}),
    [](const testing::TestParamInfo<ResetCase>& info) { return std::string(info.param.name); });

struct MapCase {
  int mode;
  int menu;
  int16_t band, mapped;
};

class BarMapping : public BarModes, public testing::WithParamInterface<MapCase> {};

// map_bars rewrites core::stolpe in place, so a second call would map values that are already
// rows. Normal, three-bar and grid modes keep the band value.
TEST_P(BarMapping, MapsTheBandValueToTheModesGeometry) {
  const MapCase& c = GetParam();
  set_mode(c.mode);
  ui::meny_on_off = int16_t(c.menu);
  for (int n = 1; n <= 14; ++n) core::stolpe[n] = c.band;
  display::map_bars();
  for (int n = 1; n <= 14; ++n) EXPECT_EQ(core::stolpe[n], c.mapped) << "bar " << n;
}

// Center halves the distance from 450 and drops the fraction: 447 gives 280 - 3 / 2 = 279, and 25
// without the menu gives 240 - 425 / 2 = 28. Inverse without the menu gives 470 - 25 = 445.
INSTANTIATE_TEST_SUITE_P(Values, BarMapping,
                         testing::Values(MapCase{center, 1, 100, 105}, MapCase{center, 1, 450, 280},
                                         MapCase{center, 1, 449, 280},  // (1) / 2 truncates to 0
                                         MapCase{center, 1, 447, 279}, MapCase{center, 0, 25, 28},
                                         MapCase{inverse, 1, 100, 450}, MapCase{inverse, 1, 450, 100},
                                         MapCase{inverse, 0, 25, 445}, MapCase{inverse, 0, 450, 20},
                                         MapCase{normal, 1, 300, 300},
                                         MapCase{bass_center_treble, 1, 300, 300},
                                         MapCase{grid, 0, 300, 300}));

}  // namespace
}  // namespace display_testing
