// Placement, colour and pointer drawing of a presented frame.
#include <gtest/gtest.h>

#include <vector>

#include "machines/common/placement.h"
#include "machines/common/render_frame.h"
#include "machines/common/scaled_area.h"

namespace {

using common::place_screen;
using common::Placement;

struct PlacementCase {
  int window_w, window_h;
  Placement expected;
};

class PlaceScreen : public testing::TestWithParam<PlacementCase> {};

// The largest whole scale that fits is centred, with odd margins rounded down: 1279 x 959 leaves
// 639 and 479 spare pixels, so the corner is at 319, 239. A window too small for 1x gets scale 0
// and keeps the 4:3 shape: 800 x 300 is limited by its height, so the picture is 400 wide with 200
// on either side.
TEST_P(PlaceScreen, WholeScaleCentredOrShrunkToFit) {
  const PlacementCase& c = GetParam();
  Placement p = place_screen(c.window_w, c.window_h);
  EXPECT_EQ(p.x, c.expected.x);
  EXPECT_EQ(p.y, c.expected.y);
  EXPECT_EQ(p.width, c.expected.width);
  EXPECT_EQ(p.height, c.expected.height);
  EXPECT_EQ(p.scale, c.expected.scale);
}

INSTANTIATE_TEST_SUITE_P(Windows, PlaceScreen,
                         testing::Values(PlacementCase{640, 480, {0, 0, 640, 480, 1}},
                                         PlacementCase{1279, 959, {319, 239, 640, 480, 1}},  // not yet 2x
                                         PlacementCase{1280, 960, {0, 0, 1280, 960, 2}},
                                         PlacementCase{1920, 1080, {320, 60, 1280, 960, 2}},
                                         PlacementCase{700, 1500, {30, 510, 640, 480, 1}},
                                         PlacementCase{320, 240, {0, 0, 320, 240, 0}},
                                         PlacementCase{800, 300, {200, 0, 400, 300, 0}},
                                         PlacementCase{400, 1000, {0, 350, 400, 300, 0}}));

// A window smaller than the screen shows every other pixel of every other
// row at half size: nearest pixel, taken from the left and top.
TEST(ShrunkRow, TakesTheNearestScreenPixel) {
  std::vector<uint8_t> pixels(640 * 480);
  // A diagonal pattern changes along both axes, so a wrong row shows up as well as a wrong column.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) pixels[std::size_t(y) * 640 + x] = uint8_t((x + y) % 16);
  machine::FrameView view;
  view.pixels = pixels.data();
  // Only blue is set, so the expected pixel is opaque black with one widened channel in its low
  // byte.
  for (int i = 0; i < 16; ++i) view.colours[i][2] = uint8_t(i * 4);
  std::vector<uint32_t> line(640), row(320);
  // Row 10 of 240 comes from screen row 20. At dx 3 the source column is 6, so the index is (6 +
  // 20) % 16 = 10, its blue 40, and the widened value 162.
  common::render_shrunk_line(view, common::shrunk_source_row(10, 240), 320, line.data(), row.data());
  for (int dx = 0; dx < 320; ++dx)
    EXPECT_EQ(row[std::size_t(dx)], 0xFF000000u | common::widen_channel(uint8_t((2 * dx + 20) % 16 * 4)))
        << dx;
}

// Window pixels 320 and 321 both fall on screen column 0. Left of the picture the division must
// round down: 319 is one pixel before it and gives -1, where plain integer division would give 0.
// Positions outside the screen are passed on as they are, such as 1600 giving 640.
TEST(WindowToScreen, MapsBackThroughTheScaleWithoutClamping) {
  Placement p = place_screen(1920, 1080);  // 2x at (320, 60)
  struct {
    int wx, wy, sx, sy;
  } cases[] = {
      {320, 60, 0, 0},        {321, 61, 0, 0},   {322, 62, 1, 1},   {1599, 1019, 639, 479},
      {1600, 1020, 640, 480}, {319, 59, -1, -1}, {0, 0, -160, -30},
  };
  for (const auto& c : cases) {
    int sx = 0, sy = 0;
    common::window_to_screen(p, c.wx, c.wy, sx, sy);
    EXPECT_EQ(sx, c.sx) << c.wx << "," << c.wy;
    EXPECT_EQ(sy, c.sy) << c.wx << "," << c.wy;
  }
  // A shrunk screen: 320 x 240 for 640 x 480.
  int sx = 0, sy = 0;
  // The scale is 0 here, so the mapping has to use the ratio of the sizes: 160 * 640 / 320 = 320.
  common::window_to_screen(place_screen(320, 240), 160, 120, sx, sy);
  EXPECT_EQ(sx, 320);
  EXPECT_EQ(sy, 240);
}

// The expected values equal v * 4 + v / 16, which repeats the top two bits at the bottom. So 63
// reaches 255 rather than 252, and 32 gives 128 + 2 = 130.
TEST(WidenChannel, SixBitsToEight) {
  struct {
    uint8_t in, out;
  } cases[] = {{0, 0}, {1, 4}, {21, 85}, {31, 125}, {32, 130}, {62, 251}, {63, 255}};
  for (const auto& c : cases) EXPECT_EQ(common::widen_channel(c.in), c.out) << int{c.in};
}

class RenderFrame : public testing::Test {
 protected:
  RenderFrame() : pixels(machine::screen_width * machine::screen_height, 0), argb(pixels.size(), 0) {
    frame.pixels = pixels.data();
    frame.colours[0][2] = 10;  // dark blue background
    frame.colours[9][0] = 63;
    frame.colours[9][1] = 32;
    frame.colours[9][2] = 1;
  }
  uint32_t at(int x, int y) const { return argb[y * machine::screen_width + x]; }
  // Must stay declared before argb: members are initialised in declaration order, and argb takes
  // its size from this one. The frame points into its buffer, so tests change pixels in place.
  std::vector<uint8_t> pixels;
  std::vector<uint32_t> argb;
  machine::FrameView frame;
};

TEST_F(RenderFrame, LooksUpEachIndexInTheSixteenColours) {
  pixels[5 * machine::screen_width + 7] = 9;
  // 25 has the same low four bits as 9, so both pixels must come out alike.
  pixels[6 * machine::screen_width + 7] = 9 + 16;  // only the low four bits count
  common::render_frame(frame, argb.data());
  // Colour 9 is 63, 32, 1 in six bits, which widens to FF, 82, 04. The background's blue of 10
  // widens to 40, hex 28.
  EXPECT_EQ(at(7, 5), 0xFFFF8204u);
  EXPECT_EQ(at(7, 6), 0xFFFF8204u);
  EXPECT_EQ(at(0, 0), 0xFF000028u);
  EXPECT_EQ(at(639, 479), 0xFF000028u);
}

TEST_F(RenderFrame, DrawsTheArrowOnlyWhileThePointerIsShown) {
  frame.pointer_x = 100;
  frame.pointer_y = 50;
  // The position is set while the pointer is still hidden, so the first render shows that
  // visibility alone decides whether the arrow is drawn.
  common::render_frame(frame, argb.data());
  EXPECT_EQ(at(100, 50), 0xFF000028u) << "hidden pointer drawn";

  frame.pointer_visible = true;
  common::render_frame(frame, argb.data());
  EXPECT_EQ(at(100, 50), 0xFF000000u) << "the tip is the outline";
  EXPECT_EQ(at(101, 52), 0xFFFFFFFFu) << "white fill";
  EXPECT_EQ(at(99, 50), 0xFF000028u) << "nothing left of the tip";
  EXPECT_EQ(at(115, 50), 0xFF000028u) << "the arrow is narrow at the top";
  EXPECT_EQ(at(100, 75), 0xFF000028u) << "the arrow is about 19 rows tall";
}

TEST_F(RenderFrame, ClipsThePointerAtTheScreenEdges) {
  frame.pointer_visible = true;
  // In turn: only the tip left on screen, cut at the left and top, wholly outside, and cut at the
  // right.
  for (auto [x, y] : {std::pair{639, 479}, std::pair{-5, -5}, std::pair{640, 480}, std::pair{630, 0}}) {
    frame.pointer_x = x;
    frame.pointer_y = y;
    common::render_frame(frame, argb.data());
  }
  frame.pointer_x = 639;
  frame.pointer_y = 479;
  common::render_frame(frame, argb.data());
  EXPECT_EQ(at(639, 479), 0xFF000000u);
}

}  // namespace
