// The Normal bars: geometry, smoothing, the pattern fill and the peak markers
// with their dB readout.
#include <string>
#include <vector>

#include "core/state.h"
#include "display/bars.h"
#include "display_fixture.h"
#include "pc/graphics.h"
#include "ui/menu_bar.h"

namespace display_testing {
namespace {

constexpr int bar_left(int n) { return 5 + 45 * (n - 1); }
constexpr int bar_right(int n) { return 44 + 45 * (n - 1); }
// The growing pattern: rows 0 and 1 of every 4 in the bar colour.
constexpr uint8_t pattern_at(int y) { return (y & 3) < 2 ? 2 : 0; }

class NormalBars : public DisplayTest {
 protected:
  // Whether rows top..bottom of bar n show the fill pattern across the bar.
  bool filled(int n, int top, int bottom) {
    for (int y = top; y <= bottom; ++y)
      for (int x = bar_left(n); x <= bar_right(n); ++x)
        if (at(x, y) != pattern_at(y)) return false;
    return true;
  }
};

TEST_F(NormalBars, FirstFrameDrawsEachBarFromTheBaseWithItsMarker) {
  Bands bands = all_bands(450);
  bands[2] = 300;  // bar 3
  frame(bands);
  EXPECT_TRUE(filled(3, 300, 450));
  EXPECT_TRUE(all_of(bar_left(3), 297, bar_right(3), 299, 3)) << "marker 3 rows above the bar";
  EXPECT_TRUE(all_of(bar_left(3), 451, bar_right(3), 453, 0)) << "the reset marker place is erased";
  // The 5 columns between bars stay untouched.
  EXPECT_TRUE(all_of(bar_right(3) + 1, 290, bar_left(4) - 1, 450, 0));
  EXPECT_TRUE(all_of(bar_right(2) + 1, 290, bar_left(3) - 1, 450, 0));
  EXPECT_EQ(core::stolpe[3], 300);
}

TEST_F(NormalBars, BarsSpanFortyColumnsEach) {
  frame(all_bands(400));
  for (int n = 1; n <= 14; ++n) {
    EXPECT_EQ(at(bar_left(n), 400), 2) << "bar " << n;
    EXPECT_EQ(at(bar_right(n), 400), 2) << "bar " << n;
    EXPECT_EQ(at(bar_left(n) - 1, 400), 0) << "bar " << n;
    EXPECT_EQ(at(bar_right(n) + 1, 400), 0) << "bar " << n;
  }
  EXPECT_EQ(bar_right(14), 629);
}

TEST_F(NormalBars, SteadyValueAlternatesOneRow) {
  frame(300);  // drawn at once: growth of 10 rows or more
  const int16_t expected[] = {299, 300, 299, 300};
  for (int16_t want : expected) {
    frame(300);
    EXPECT_EQ(core::stolpe[1], want);
    if (want == 299) {
      EXPECT_TRUE(filled(1, 299, 300)) << "lifted: rows 299 to 300 filled";
    } else {
      EXPECT_TRUE(all_of(bar_left(1), 299, bar_right(1), 300, 0)) << "returned: rows 299 to 300 erased";
      EXPECT_TRUE(filled(1, 301, 450)) << "its top shows at 301";
    }
  }
}

TEST_F(NormalBars, SilenceLeavesTheBarEmptyAndTheMarkerOnTheBase) {
  for (int i = 0; i < 3; ++i) frame(450);
  EXPECT_EQ(core::stolpe[5], 450);
  EXPECT_TRUE(all_of(bar_left(5), 100, bar_right(5), 446, 0));
  EXPECT_TRUE(all_of(bar_left(5), 447, bar_right(5), 449, 3));
  EXPECT_TRUE(all_of(bar_left(5), 450, bar_right(5), 453, 0));
}

struct Movement {
  const char* name;
  int16_t from, to;
  std::vector<int16_t> drawn;  // the bar end of each frame after `from`
};

class NormalMovement : public NormalBars, public testing::WithParamInterface<Movement> {};

TEST_P(NormalMovement, FollowsTheSmoothingRule) {
  const Movement& m = GetParam();
  frame(m.from);  // drawn at once from the base
  for (size_t i = 0; i < m.drawn.size(); ++i) {
    frame(m.to);
    EXPECT_EQ(core::stolpe[1], m.drawn[i]) << m.name << ", frame " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, NormalMovement,
    testing::Values(Movement{"a large drop sinks 15 rows a frame",
                             300,
                             450,
                             {315, 330, 345, 360, 375, 390, 405, 420, 435, 450, 450}},
                    Movement{"a small drop sinks a row a frame", 300, 304, {301, 302, 303, 304}},
                    Movement{
                        "a drop of 5 overshoots by 15 rows, then returns at once", 300, 305, {315, 305, 304}},
                    Movement{"growth under 10 rows rises a row a frame", 300, 291, {299, 298, 297}},
                    Movement{"growth of 10 rows is shown at once", 300, 290, {290, 289, 290}},
                    Movement{"a large drop stops at the base", 440, 450, {450, 450}}),
    [](const testing::TestParamInfo<Movement>& info) { return "case" + std::to_string(info.index); });

TEST_F(NormalBars, ShrinkingErasesOnlyTheRowsBetweenOldAndNewEnd) {
  frame(300);
  frame(450);  // drawn at 315
  EXPECT_TRUE(all_of(bar_left(1), 300, bar_right(1), 314, 0));
  EXPECT_TRUE(filled(1, 316, 450));
}

TEST_F(NormalBars, MarkerHoldsSixtyFramesThenDropsToTheBar) {
  frame(300);                               // marker at rows 297..299
  for (int i = 0; i < 10; ++i) frame(450);  // the bar sinks back to the base
  ASSERT_EQ(core::stolpe[1], 450);
  // Set on frame 1, held for the next 60 frames, dropped on the 61st after it.
  for (int f = 12; f <= 61; ++f) {
    frame(450);
    ASSERT_TRUE(all_of(bar_left(1), 297, bar_right(1), 299, 3)) << "held at frame " << f;
  }
  EXPECT_TRUE(shows_text(bar_left(1), 85, bar_right(1), 100, bar_right(1), 85, "15dB", RIGHT_TEXT));
  frame(450);
  EXPECT_TRUE(all_of(bar_left(1), 297, bar_right(1), 299, 0)) << "old marker erased";
  EXPECT_TRUE(all_of(bar_left(1), 447, bar_right(1), 449, 3)) << "new marker on the bar";
  EXPECT_TRUE(shows_text(bar_left(1), 85, bar_right(1), 100, bar_right(1), 85, "0dB", RIGHT_TEXT));
}

TEST_F(NormalBars, RisingBarCarriesItsMarker) {
  frame(400);
  frame(380);  // a growth of 20 rows is shown at once, the marker rides on top
  EXPECT_TRUE(all_of(bar_left(1), 377, bar_right(1), 379, 3));
  EXPECT_EQ(display::maxpeek_array[1], 380);
  EXPECT_EQ(display::h_age[1], 0);
}

struct Readout {
  int16_t row;
  int menu;
  const char* text;
};

class PeakReadout : public NormalBars, public testing::WithParamInterface<Readout> {};

TEST_P(PeakReadout, ShowsTensOfRowsAboveTheBaseRightAlignedToTheBar) {
  const Readout& r = GetParam();
  ui::meny_on_off = int16_t(r.menu);
  const int top = r.menu ? 85 : 0;
  // Something already in the readout box is erased first.
  setfillstyle(SOLID_FILL, 5);
  bar(bar_left(2), top, bar_right(2), top + 15);
  Bands bands = all_bands(450);
  bands[1] = r.row;
  frame(bands);
  EXPECT_TRUE(
      shows_text(bar_left(2) - 5, top, bar_right(2) + 5, top + 9, bar_right(2), top, r.text, RIGHT_TEXT))
      << r.text;
  for (int y = top; y <= top + 15; ++y)
    for (int x = bar_left(2); x <= bar_right(2); ++x)
      ASSERT_NE(at(x, y), 5) << "box not erased at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Values, PeakReadout,
                         testing::Values(Readout{300, 1, "15dB"}, Readout{100, 1, "35dB"},
                                         Readout{25, 0, "42dB"}, Readout{450, 1, "0dB"},
                                         Readout{449, 0, "0dB"}));

TEST_F(NormalBars, ReadoutLeavesLeftTopTextForLaterDrawing) {
  frame(300);
  setcolor(1);
  outtextxy(200, 200, "AB");
  // Left and top justified: the text starts at (200, 200).
  EXPECT_TRUE(shows_text(190, 195, 230, 215, 200, 200, "AB", LEFT_TEXT));
}

}  // namespace
}  // namespace display_testing
