// The labels of the bar, Voice Analyzer and three-band displays.
#include "display/labels.h"

#include <string>
#include <vector>

#include "core/state.h"
#include "display/ranges.h"
#include "display_fixture.h"
#include "pc/graphics.h"
#include "ui/menu_bar.h"

namespace display_testing {
namespace {

struct Label {
  int x, y;
  std::string text;
};

// Compares label cells with the same text drawn alone, and counts the pixels of one colour in a
// band of rows.
class Labels : public DisplayTest {
 protected:
  // The cells of each label look as the text drawn alone, with a margin of
  // blank columns left and right.
  void expect_labels(const std::vector<Label>& labels) {
    for (const Label& l : labels) {
      // Characters are 8 pixels wide. "43Hz" at x = 15 is compared over columns 13 to 48, so a
      // longer or shifted label fails as well as a wrong one.
      const int width = 8 * int(l.text.size());
      EXPECT_TRUE(shows_text(l.x - 2, l.y - 1, l.x + width + 1, l.y + 8, l.x, l.y, l.text))
          << l.text << " at " << l.x << "," << l.y;
    }
  }
  static int lit_in_rows(int y1, int y2, uint8_t colour) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = 0; x < 640; ++x) n += at(x, y) == colour;
    return n;
  }
};

// The fixture starts in the Normal mode with range 1 and the menu on, so nothing needs setting
// here.
TEST_F(Labels, NormalRangeOneBottomRowOnly) {
  display::show_graph1_text();
  expect_labels(
      {{15, 460, "43Hz"}, {59, 460, "86Hz"}, {323, 460, "800Hz"}, {368, 460, "1.2K"}, {587, 460, "10KHz"}});
  EXPECT_EQ(lit_in_rows(81, 100, 1), 0) << "no top row in the Normal mode";
}

// Both rows must carry the same names at the same places. The label at x = 323 is expected without
// a unit.
TEST_F(Labels, RangeTwoWithoutMenuStartsFurtherLeftAndHasATopRowAt8) {
  set_mode(center);
  ui::meny_on_off = 0;
  display::bar_range = 2;
  display::show_graph1_text();
  for (int y : {460, 8})
    expect_labels({{5, y, "830Hz"},
                   {49, y, "960Hz"},
                   {103, y, "1.1K"},
                   {279, y, "1.6K"},
                   {323, y, "1.7"},
                   {368, y, "1.9K"},
                   {587, y, "2.5K"}});
}

// At x = 368 the bottom row reads "1KHz" but the top row "1K"; the compared margin does not tell
// them apart, the missing letters do.
TEST_F(Labels, RangeFiveTopRowNamesBarNine1K) {
  set_mode(inverse);
  display::bar_range = 5;
  display::show_graph1_text();
  expect_labels({{368, 460, "1KHz"},
                 {368, 87, "1K"},
                 {235, 87, "1KHz"},
                 {323, 87, "5KHz"},
                 {587, 87, "43Hz"},
                 {587, 460, "43Hz"}});
}

struct RangeLabels {
  int range;
  std::vector<Label> some;
};

// The menu stays on and the mode Normal, so these cases look at the bottom row alone, with a few
// names for each range.
class RangeLabelRow : public Labels, public testing::WithParamInterface<RangeLabels> {};

TEST_P(RangeLabelRow, ShowsTheRangesNames) {
  display::bar_range = int16_t(GetParam().range);
  display::show_graph1_text();
  expect_labels(GetParam().some);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, RangeLabelRow,
    testing::Values(RangeLabels{1, {{191, 460, "530Hz"}, {412, 460, "1.7K"}, {544, 460, "6.5K"}}},
                    RangeLabels{3, {{103, 460, "150Hz"}, {279, 460, "370Hz"}, {587, 460, "730Hz"}}},
                    RangeLabels{4, {{279, 460, "430Hz"}, {500, 460, "1.8K"}, {587, 460, "5KHz"}}},
                    RangeLabels{5, {{103, 460, "180Hz"}, {279, 460, "2KHz"}, {544, 460, "86Hz"}}}));

TEST_F(Labels, ClearsTheGraphAreaOnlyAndDrawsTheDotGrid) {
  setfillstyle(SOLID_FILL, 5);
  bar(0, 0, 639, 479);
  // Cleared first, so that the 1 found afterwards must come from the label drawing.
  core::nullstill = 0;
  display::show_graph1_text();
  EXPECT_EQ(core::nullstill, 1);
  EXPECT_TRUE(all_of(0, 0, 639, 79, 5)) << "the menu bar's rows are kept";
  EXPECT_EQ(at(0, 80), 0);
  // There are 14 columns of dots. With the menu the rows run from 110 to 470, which at a step of
  // 30 makes 13.
  EXPECT_EQ(lit_in_rows(80, 479, 4), 14 * 13);
  EXPECT_EQ(at(2, 110), 4);
  EXPECT_EQ(at(587, 470), 4);
  EXPECT_EQ(at(2, 80), 0);
  EXPECT_EQ(getcolor(), 1);
}

TEST_F(Labels, WithoutMenuTheDotGridHasFifteenRows) {
  ui::meny_on_off = 0;
  display::show_graph1_text();
  // Here the rows run from 20 to 440, which at the same step makes 15.
  EXPECT_EQ(lit_in_rows(0, 479, 4), 14 * 15);
  EXPECT_EQ(at(2, 20), 4);
  EXPECT_EQ(at(587, 440), 4);
}

TEST_F(Labels, RangeOutsideOneToFiveDrawsNoNames) {
  // The center mode also has a top row of names, so an unknown range must leave both rows empty.
  // The dot grid is still drawn in full.
  set_mode(center);
  for (int16_t range : {0, 6, -1}) {
    display::bar_range = range;
    display::show_graph1_text();
    EXPECT_EQ(lit_in_rows(0, 479, 1), 0) << "range " << range;
    EXPECT_EQ(lit_in_rows(0, 479, 4), 14 * 13) << "range " << range;
  }
}

TEST_F(Labels, VoiceAnalyzerAxisIsDrawnWithoutClearing) {
  setfillstyle(SOLID_FILL, 0);
  // A lone pixel inside the graph area; it would be lost if the axis drawing cleared the area
  // first.
  putpixel(300, 300, 5);
  display::show_graph2_text();
  EXPECT_EQ(at(300, 300), 5);
  expect_labels({{55, 460, "1KHz"},
                 {110, 460, "2KHz"},
                 {164, 460, "3KHz"},
                 {224, 460, "4KHz"},
                 {286, 460, "5KHz"},
                 {345, 460, "6KHz"},
                 {403, 460, "7KHz"},
                 {458, 460, "8KHz"},
                 {516, 460, "9KHz"},
                 {570, 460, "10KHz"}});
  EXPECT_EQ(getcolor(), 1);
}

TEST_F(Labels, ThreeBandNames) {
  // Colour and justification are set to other values on purpose: the names must still come out in
  // colour 1, and right-justified text would end at x instead of starting there.
  setcolor(7);
  settextjustify(RIGHT_TEXT, TOP_TEXT);
  display::show_graph3_text();
  expect_labels({{95, 460, "BASS"}, {297, 460, "CENTER"}, {507, 460, "TREBLE"}});
  EXPECT_EQ(getcolor(), 1);
}

}  // namespace
}  // namespace display_testing
