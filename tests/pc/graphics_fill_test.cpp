// bar() and the fill styles: inclusive corners, clipping, the line pattern
// and drawing colours of 16 and above.
#include <climits>

#include "graphics_fixture.h"

namespace {

using graphics_testing::Box;
using graphics_testing::GraphicsTest;

struct BarCase {
  const char* name;
  int left, top, right, bottom;  // as passed to bar()
  Box filled;                    // what must be colour 15, nothing else
};

class BarGeometry : public GraphicsTest, public testing::WithParamInterface<BarCase> {};

// Two checks work together: the ink box shows that nothing lies outside the expected rectangle,
// and the count shows that nothing is missing inside it. For 10,20 to 30,40 that is 21 * 21 = 441
// pixels, as both corners belong to the bar.
TEST_P(BarGeometry, FillsExactlyTheClippedInclusiveRectangle) {
  const BarCase& c = GetParam();
  setfillstyle(SOLID_FILL, 15);
  bar(c.left, c.top, c.right, c.bottom);
  const Box& f = c.filled;
  EXPECT_EQ(ink_box(), f);
  EXPECT_EQ(count(15, f), (f.right - f.left + 1) * (f.bottom - f.top + 1)) << "a hole in the bar";
}

// Swapped corners are put in order and the result is cut to 0..639 and 0..479, so 640,480 loses
// one column and one row. Over the whole int range, right minus left does not fit in an int, so a
// width must not be computed before clipping.
INSTANTIATE_TEST_SUITE_P(
    Corners, BarGeometry,
    testing::Values(BarCase{"ordered", 10, 20, 30, 40, {10, 20, 30, 40}},
                    BarCase{"swapped_x", 30, 20, 10, 40, {10, 20, 30, 40}},
                    BarCase{"swapped_y", 10, 40, 30, 20, {10, 20, 30, 40}},
                    BarCase{"swapped_both", 30, 40, 10, 20, {10, 20, 30, 40}},
                    BarCase{"one_pixel", 7, 9, 7, 9, {7, 9, 7, 9}},
                    BarCase{"one_row", 0, 5, 639, 5, {0, 5, 639, 5}},
                    BarCase{"graph_area", 0, 80, 640, 480, {0, 80, 639, 479}},
                    BarCase{"left_edge", -50, 10, 3, 12, {0, 10, 3, 12}},
                    BarCase{"top_edge", 100, -7, 104, 2, {100, 0, 104, 2}},
                    BarCase{"right_edge", 630, 10, 700, 11, {630, 10, 639, 11}},
                    BarCase{"bottom_edge", 5, 470, 6, 999, {5, 470, 6, 479}},
                    BarCase{"whole_int_range", INT_MIN, INT_MIN, INT_MAX, INT_MAX, {0, 0, 639, 479}},
                    BarCase{"int16_range", -32768, -32768, 32767, 32767, {0, 0, 639, 479}}),
    [](const auto& info) { return std::string(info.param.name); });

struct OffScreen {
  const char* name;
  int left, top, right, bottom;
};

class BarOffScreen : public GraphicsTest, public testing::WithParamInterface<OffScreen> {};

// A bar wholly outside must be dropped, not pushed to the nearest edge: clamping both -20 and -1
// to 0 would light column 0.
TEST_P(BarOffScreen, DrawsNothing) {
  const OffScreen& c = GetParam();
  setfillstyle(SOLID_FILL, 15);
  bar(c.left, c.top, c.right, c.bottom);
  EXPECT_EQ(count(0), pc::screen_width * pc::screen_height);
}

INSTANTIATE_TEST_SUITE_P(Edges, BarOffScreen,
                         testing::Values(OffScreen{"left", -20, 0, -1, 479},
                                         OffScreen{"above", 0, -20, 639, -1},
                                         OffScreen{"right", 640, 0, 700, 479},
                                         OffScreen{"below", 0, 480, 639, 32767},
                                         OffScreen{"far_away", INT_MAX - 1, INT_MIN, INT_MAX, INT_MIN + 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GraphicsTest, LineFillColoursRowsZeroAndOneOfEveryFourScreenRows) {
  // The background is colour 7 so that the pattern's gaps can be seen to be painted in colour 0
  // and not left alone.
  setfillstyle(SOLID_FILL, 7);
  bar(0, 0, 639, 479);
  setfillstyle(LINE_FILL, 2);
  bar(45, 101, 84, 450);  // starts and ends mid-pattern: rows align with the screen, not the bar
  for (int y = 101; y <= 450; ++y) {
    // Row 101 has remainder 1 and is coloured, 102 and 103 are blank, and 104 starts the pattern
    // again. The bar is 84 - 45 + 1 = 40 pixels wide.
    const int expected = y % 4 < 2 ? 2 : 0;
    EXPECT_EQ(count(expected, {45, y, 84, y}), 40) << "row " << y;
  }
  EXPECT_EQ(pixel(44, 200), 7);
  EXPECT_EQ(pixel(85, 200), 7);
  EXPECT_EQ(pixel(60, 100), 7);
  EXPECT_EQ(pixel(60, 451), 7);
}

TEST_F(GraphicsTest, EmptyFillClearsToColourZero) {
  setfillstyle(SOLID_FILL, 9);
  bar(0, 0, 20, 20);
  // The empty style ignores the colour 9 passed with it. The inner box covers 11 * 11 = 121
  // pixels.
  setfillstyle(EMPTY_FILL, 9);
  bar(5, 5, 15, 15);
  EXPECT_EQ(count(0, {5, 5, 15, 15}), 121);
  EXPECT_EQ(pixel(4, 4), 9);
}

TEST_F(GraphicsTest, AnUnknownFillStyleIsAnErrorAndKeepsTheStyle) {
  setfillstyle(SOLID_FILL, 3);
  // The call is refused as a whole: neither the style nor colour 5 is taken, so the bar below
  // still comes out in colour 3. Reading graphresult() also clears the error, hence grOk the
  // second time.
  setfillstyle(12, 5);
  EXPECT_EQ(graphresult(), grError);
  EXPECT_EQ(graphresult(), grOk);
  bar(0, 0, 0, 0);
  EXPECT_EQ(pixel(0, 0), 3);
}

struct HighColour {
  int given, drawn;
};

class ColoursAbove15 : public GraphicsTest, public testing::WithParamInterface<HighColour> {};

// The colour reaches the screen through the fill style, putpixel, the line colour, text and
// polygons, so the masking has to hold on all of these paths. For example, 57 is 32 + 16 + 9 and
// draws as 9, and getcolor() returns the reduced value too.
TEST_P(ColoursAbove15, DrawTheirLowFourBitsInEveryPrimitive) {
  const auto [given, drawn] = GetParam();
  setfillstyle(SOLID_FILL, given);
  bar(0, 0, 3, 3);
  putpixel(10, 10, given);
  setcolor(given);
  line(20, 20, 25, 20);
  outtextxy(100, 100, "H");
  // A triangle with its flat side on top at row 200: 210,205 lies in the fill, and 210,200 on the
  // outline.
  int poly[] = {200, 200, 220, 200, 210, 220};
  fillpoly(3, poly);
  EXPECT_EQ(pixel(0, 0), drawn);
  EXPECT_EQ(pixel(10, 10), drawn);
  EXPECT_EQ(pixel(22, 20), drawn);
  EXPECT_EQ(pixel(101, 100), drawn) << "the H's left stem";
  EXPECT_EQ(pixel(210, 205), drawn) << "the triangle's inside";
  EXPECT_EQ(pixel(210, 200), drawn) << "the triangle's outline";
  EXPECT_EQ(getcolor(), drawn);
}

INSTANTIATE_TEST_SUITE_P(Colours, ColoursAbove15,
                         testing::Values(HighColour{57, 9}, HighColour{58, 10}, HighColour{59, 11},
                                         HighColour{60, 12}, HighColour{61, 13}, HighColour{16, 0},
                                         HighColour{255, 15}, HighColour{15, 15}));

// The first loop pairs a bad x with good and bad y values, the second a good x with bad ones.
// Since rows follow one another in memory, an unchecked 640,0 would land on 0,1.
TEST_F(GraphicsTest, PutpixelIgnoresPointsOffTheScreen) {
  for (int x : {-1, 640, INT_MIN, INT_MAX})
    for (int y : {-1, 0, 479, 480, INT_MIN, INT_MAX}) putpixel(x, y, 15);
  for (int y : {-1, 480, INT_MAX}) putpixel(0, y, 15);
  EXPECT_EQ(count(15), 0);
  // The last and the first valid pixel, to show that the range check does not refuse the edges.
  putpixel(639, 479, 15);
  putpixel(0, 0, 15);
  EXPECT_EQ(count(15), 2);
  EXPECT_EQ(pixel(639, 479), 15);
}

}  // namespace
