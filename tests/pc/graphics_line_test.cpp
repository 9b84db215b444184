// line(), moveto()/lineto() and fillpoly(): end points, one pixel per step,
// clipping of lines and polygons of any size, the fill and its outline.
#include <climits>
#include <cstdlib>

#include "graphics_fixture.h"

namespace {

using graphics_testing::Box;
using graphics_testing::GraphicsTest;

struct Segment {
  int x1, y1, x2, y2;
};

class LineShape : public GraphicsTest, public testing::WithParamInterface<Segment> {};

// A line on the screen lights both ends and exactly one pixel for each step
// along its longer axis, each step moving at most one pixel sideways.
TEST_P(LineShape, LightsBothEndsAndOnePixelPerStep) {
  const Segment s = GetParam();
  setcolor(14);
  line(s.x1, s.y1, s.x2, s.y2);
  EXPECT_EQ(pixel(s.x1, s.y1), 14);
  EXPECT_EQ(pixel(s.x2, s.y2), 14);
  const int dx = std::abs(s.x2 - s.x1), dy = std::abs(s.y2 - s.y1);
  // The number of pixels is the number of steps plus one: 5,100 to 600,140 takes 595 steps and
  // lights 596 pixels, and a single point lights 1.
  EXPECT_EQ(count(14), std::max(dx, dy) + 1);
  EXPECT_EQ(ink_box(),
            (Box{std::min(s.x1, s.x2), std::min(s.y1, s.y2), std::max(s.x1, s.x2), std::max(s.y1, s.y2)}));
  // The gap check walks along columns, so it applies to lines at least as wide as they are high.
  // Steeper ones are held to the pixel count, the end points and the box.
  if (dx >= dy) {
    int previous = -1;
    for (int x = std::min(s.x1, s.x2); x <= std::max(s.x1, s.x2); ++x) {
      int lit = -1;
      for (int y = 0; y < pc::screen_height; ++y)
        if (pixel(x, y) == 14) lit = y;
      // No column is empty, and the count equals the number of columns, so each column holds
      // exactly one lit pixel.
      ASSERT_GE(lit, 0) << "column " << x << " is empty";
      if (previous >= 0) {
        EXPECT_LE(std::abs(lit - previous), 1) << "gap at column " << x;
      }
      previous = lit;
    }
  }
}

// Covers a single point, both axes in both directions, the diagonals, and shallow and steep
// slopes, some of them also drawn from the other end.
INSTANTIATE_TEST_SUITE_P(Directions, LineShape,
                         testing::Values(Segment{10, 10, 10, 10}, Segment{10, 10, 200, 10},
                                         Segment{200, 10, 10, 10}, Segment{10, 10, 10, 300},
                                         Segment{10, 300, 10, 10}, Segment{10, 10, 300, 300},
                                         Segment{300, 10, 10, 300}, Segment{0, 0, 639, 479},
                                         Segment{639, 0, 0, 479}, Segment{5, 100, 600, 140},
                                         Segment{600, 140, 5, 100}, Segment{100, 5, 140, 470}));

// A tie is a step where the true line passes exactly midway between two pixels and the direction
// may decide the choice. Here the slope is 204/597 = 68/199, and with an odd denominator no
// multiple of it ends in one half.
TEST_F(GraphicsTest, ReversedLineLightsTheSamePixelsWhenItHasNoTies) {
  setcolor(15);
  line(3, 7, 600, 211);
  std::vector<int> forward(&pc::screen().pixels[0][0], &pc::screen().pixels[0][0] + 640 * 480);
  cleardevice();
  line(600, 211, 3, 7);
  std::vector<int> backward(&pc::screen().pixels[0][0], &pc::screen().pixels[0][0] + 640 * 480);
  EXPECT_EQ(forward, backward);
}

struct ClippedLine {
  const char* name;
  Segment s;
  int drawn;  // pixels expected on the screen
};

class LineClipping : public GraphicsTest, public testing::WithParamInterface<ClippedLine> {};

// The coordinates may span the whole int range, where x2 - x1 does not fit in an int, so the
// length and slope need wider arithmetic and the off-screen part must not be walked pixel by
// pixel.
TEST_P(LineClipping, DrawsOnlyTheVisiblePartWhateverTheCoordinates) {
  const auto& [name, s, drawn] = GetParam();
  setcolor(15);
  line(s.x1, s.y1, s.x2, s.y2);
  EXPECT_EQ(count(15), drawn);
}

// The counts include both ends of the visible part: columns 0 to 100 make 101, and rows 470 to 479
// make 10. The long diagonal gets 480 because the screen's height runs out first. The last case
// has a bounding box that overlaps the screen, though its line passes outside the corner.
INSTANTIATE_TEST_SUITE_P(
    Edges, LineClipping,
    testing::Values(ClippedLine{"through_left", {-100, 50, 100, 50}, 101},
                    ClippedLine{"through_right", {600, 50, 900, 50}, 40},
                    ClippedLine{"through_top", {70, -30, 70, 30}, 31},
                    ClippedLine{"through_bottom", {70, 470, 70, 2000}, 10},
                    ClippedLine{"across_everything", {-1000, 240, 10000, 240}, 640},
                    ClippedLine{"int_range_horizontal", {INT_MIN, 0, INT_MAX, 0}, 640},
                    ClippedLine{"int_range_vertical", {3, INT_MIN, 3, INT_MAX}, 480},
                    ClippedLine{"int16_range_diagonal", {-32768, -32768, 32767, 32767}, 480},
                    ClippedLine{"wholly_left", {-5000, -10, -1, 400}, 0},
                    ClippedLine{"wholly_below", {0, 480, 639, 32767}, 0},
                    ClippedLine{"huge_and_off", {INT_MIN, INT_MIN, INT_MIN + 1, INT_MAX}, 0},
                    ClippedLine{"misses_the_corner", {-10, 5, 5, -10}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GraphicsTest, AClippedLineKeepsTheSlopeOfTheWholeLine) {
  setcolor(15);
  line(-320, 0, 639, 479);  // two columns per row
  EXPECT_EQ(pixel(639, 479), 15);
  // After 320 columns the line has fallen 320 * 479 / 959 = 159.8 rows, so it enters at row 160.
  // Restarting the line from a rounded entry point could shift later pixels.
  EXPECT_EQ(pixel(0, 160), 15);
  for (int x = 0; x < 640; ++x) {
    int lit = 0;
    for (int y = 0; y < 480; ++y) lit += pixel(x, y) == 15;
    ASSERT_EQ(lit, 1) << "column " << x;
  }
}

TEST_F(GraphicsTest, LinetoDrawsFromTheCurrentPositionAndMovesIt) {
  setcolor(12);
  moveto(10, 10);
  lineto(20, 10);
  lineto(20, 30);
  // The lines have 11 and 21 pixels and share the corner 20,10, which counts once.
  EXPECT_EQ(count(12), 11 + 20);
  EXPECT_EQ(pixel(10, 10), 12);
  EXPECT_EQ(pixel(20, 30), 12);
  cleardevice();  // also puts the current position back at 0,0
  lineto(5, 0);
  EXPECT_EQ(count(12), 6);
  EXPECT_EQ(pixel(0, 0), 12);
}

TEST_F(GraphicsTest, FillpolyFillsTheInsideAndOutlinesItInTheDrawingColour) {
  // A 3D grid face: solid fill in colour 61 (13), outline colour 0, over a drawn background.
  setfillstyle(SOLID_FILL, 5);
  bar(0, 0, 639, 479);
  setfillstyle(SOLID_FILL, 61);
  setcolor(0);
  // The points probed on the edges are midpoints: 115,190 lies halfway between 100,200 and
  // 130,180. The outline must be drawn after the fill, or the fill would cover it.
  int face[] = {100, 200, 130, 180, 140, 220, 110, 240};
  fillpoly(4, face);
  EXPECT_EQ(pixel(120, 210), 13) << "inside";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pixel(face[2 * i], face[2 * i + 1]), 0) << "corner " << i;
  EXPECT_EQ(pixel(115, 190), 0) << "on the first edge";
  EXPECT_EQ(pixel(125, 230), 0) << "on the third edge";
  EXPECT_EQ(pixel(105, 220), 0) << "on the closing edge";
  EXPECT_EQ(pixel(99, 200), 5) << "outside";
  EXPECT_EQ(pixel(141, 220), 5) << "outside";
  const int inside = count(13);
  EXPECT_GT(inside, 1200);
  EXPECT_LT(inside, 1400);  // the area is 1400, less the outline
}

TEST_F(GraphicsTest, FillpolyUsesTheFillPattern) {
  setfillstyle(LINE_FILL, 2);
  setcolor(15);
  int square[] = {10, 10, 50, 10, 50, 50, 10, 50};
  fillpoly(4, square);
  for (int y = 11; y < 50; ++y) EXPECT_EQ(pixel(30, y), y % 4 < 2 ? 2 : 0) << "row " << y;
  // Each side has 41 pixels, but the four corners are shared, so the outline is 160 pixels.
  EXPECT_EQ(count(15), 4 * 40);
}

TEST_F(GraphicsTest, FillpolyClipsPolygonsPartlyOrWhollyOffTheScreen) {
  setfillstyle(SOLID_FILL, 9);
  setcolor(9);
  // The outline lies entirely off the screen, so every lit pixel comes from the fill. Products of
  // such coordinates pass the range of 32 bits.
  int around_screen[] = {-100000, -100000, 100000, -100000, 100000, 100000, -100000, 100000};
  fillpoly(4, around_screen);
  EXPECT_EQ(count(9), 640 * 480);

  cleardevice();
  int corner[] = {-50, -50, 150, -50, -50, 150};  // on screen: x + y <= 100
  fillpoly(3, corner);
  EXPECT_EQ(pixel(0, 0), 9);
  EXPECT_EQ(pixel(20, 20), 9);
  EXPECT_EQ(pixel(60, 60), 0);
  EXPECT_EQ(ink_box(), (Box{0, 0, 100, 100}));

  cleardevice();
  int off[] = {700, 10, 900, 10, 800, 300};
  fillpoly(3, off);
  // All three corners lie far above the screen, although their x values span the whole int range.
  int huge[] = {INT_MIN, INT_MIN, INT_MAX, INT_MIN, INT_MIN, INT_MIN + 10};
  fillpoly(3, huge);
  EXPECT_EQ(count(0), 640 * 480);
}

// Shapes without an inside must leave no pixel in fill colour 3. The dot gives 1 pixel, the
// segment and the flat triangle 21 each, and the four equal points 1, together 44.
TEST_F(GraphicsTest, DegeneratePolygonsDrawOnlyTheirOutline) {
  setfillstyle(SOLID_FILL, 3);
  setcolor(6);
  int dot[] = {5, 5};
  fillpoly(1, dot);
  EXPECT_EQ(count(6), 1);
  int segment[] = {10, 20, 30, 20};
  fillpoly(2, segment);
  int flat[] = {10, 40, 30, 40, 20, 40};
  fillpoly(3, flat);
  int same[] = {60, 60, 60, 60, 60, 60, 60, 60};
  fillpoly(4, same);
  EXPECT_EQ(count(3), 0);
  EXPECT_EQ(count(6), 1 + 21 + 21 + 1);
  // A count of zero or less and a null point list are accepted and draw nothing, so the total
  // stays at 44.
  fillpoly(0, dot);
  fillpoly(-3, dot);
  fillpoly(3, nullptr);
  EXPECT_EQ(count(6), 44);
}

}  // namespace
