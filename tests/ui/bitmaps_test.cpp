// The stored bitmaps: sizes and the parts other drawing relies on.
#include "ui/bitmaps.h"

#include <gtest/gtest.h>

#include "pc/image.h"

namespace ui_test {
namespace {

using namespace ui::bitmaps;

struct Size {
  const char* name;
  // Address of the bitmap's pointer rather than the pointer itself, so that it is read, and
  // checked for null, when the test runs.
  const void* const* image;
  int width, height;
};

TEST(Bitmaps, SizesAreThoseTheLayoutExpects) {
  const Size table[] = {
      {"meny_del1", &meny_del1, 640, 48},
      {"meny_del2", &meny_del2, 640, 32},
      {"red_button", &red_button, 8, 8},
      {"white_button", &white_button, 8, 8},
      {"pic_button", &pic_button, 7, 7},
      {"pic_button2", &pic_button2, 4, 7},
      {"pic_hamming", &pic_hamming, 91, 52},
      {"pic_hanning", &pic_hanning, 91, 52},
      {"pic_black", &pic_black, 91, 52},
      {"pic_gauss", &pic_gauss, 91, 52},
      {"pic_parzen", &pic_parzen, 91, 52},
      {"pic_rect", &pic_rect, 91, 52},
      {"pic_welch", &pic_welch, 79, 34},
      {"pic_unfreeze", &pic_unfreeze, 118, 9},
      {"pic_fill", &pic_fill, 59, 7},
      {"pic_depth", &pic_depth, 77, 9},
      {"pic_color", &pic_color, 37, 7},
      {"pic_grid_vanlig", &pic_grid_vanlig, 10, 10},
      {"pic_grid_parabel", &pic_grid_parabel, 14, 10},
      {"pic_grid_hyperbel", &pic_grid_hyperbel, 14, 10},
      {"pic_help", &pic_help, 39, 9},
  };
  for (const Size& s : table) {
    // Failures of all bitmaps come from the same few lines; the trace tells which one it was.
    SCOPED_TRACE(s.name);
    // A null bitmap ends the test here, before its size would be read.
    ASSERT_NE(*s.image, nullptr);
    EXPECT_EQ(pc::image_width(*s.image), s.width);
    EXPECT_EQ(pc::image_height(*s.image), s.height);
  }
}

// The piece and the bar must agree pixel for pixel, or restoring the track would leave a visible
// patch. Each row has a single colour: three white rows (15) lie between grey ones (7), at rows 30
// to 32 of the bar.
TEST(Bitmaps, TrackPieceMatchesTheTrackItRestores) {
  const int rows[7] = {7, 7, 15, 15, 15, 7, 7};
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(pc::image_pixel(pic_button2, x, y), rows[y]);
      // The bar's Scale track under the knob's place, rows 28 to 34.
      EXPECT_EQ(pc::image_pixel(meny_del1, 400 + x, 28 + y), rows[y]);
    }
}

TEST(Bitmaps, KnobAndLamps) {
  EXPECT_EQ(pc::image_pixel(pic_button, 0, 0), 0);
  EXPECT_EQ(pc::image_pixel(pic_button, 6, 3), 0);
  EXPECT_EQ(pc::image_pixel(pic_button, 3, 3), 8);
  EXPECT_EQ(pc::image_pixel(red_button, 4, 4), 9);
  EXPECT_EQ(pc::image_pixel(white_button, 4, 4), 7);
  EXPECT_EQ(pc::image_pixel(red_button, 0, 3), 0) << "black rim";
}

TEST(Bitmaps, BarAsStoredShowsNoLampLitAndABlackWindowArea) {
  // One column through each of three lamps, tried at two heights; 9 is the colour in the middle of
  // red_button, the lit lamp.
  const int lamp_x[] = {119, 249, 523};
  for (int x : lamp_x)
    for (int y : {25, 40}) EXPECT_NE(pc::image_pixel(meny_del1, x, y), 9);
  EXPECT_EQ(pc::image_pixel(meny_del1, 10, 0), 15);
  EXPECT_EQ(pc::image_pixel(meny_del1, 8, 5), 6) << "title plate";
  EXPECT_EQ(pc::image_pixel(meny_del1, 8, 14), 8) << "its shadow";
  EXPECT_EQ(pc::image_pixel(meny_del2, 600, 20), 0) << "window area";
}

// Row of the highest curve pixel (colour 9) in a preview column; -1 if none.
int curve_top(const void* image, int x) {
  for (int y = 0; y < pc::image_height(image); ++y)
    if (pc::image_pixel(image, x, y) == 9) return y;
  return -1;
}

// Column 6 is near the left edge and 45 is the middle of a preview 91 wide; for pic_welch, 79
// wide, the middle is 39. EXPECT_GT therefore says that the curve is lower at the edge than in the
// middle.
TEST(Bitmaps, PreviewCurvesFollowTheirWindows) {
  // Raised cosines rise from the edge to the middle; flat windows are flat.
  for (const void* p : {pic_hamming, pic_hanning, pic_black, pic_parzen}) {
    EXPECT_GT(curve_top(p, 6), curve_top(p, 45));
  }
  // Both are read at the same column near the edge, where the curve that starts from the smaller
  // value must be drawn lower.
  EXPECT_GT(curve_top(pic_black, 6), curve_top(pic_hamming, 6)) << "Blackman starts at 0, Hamming at 0.08";
  EXPECT_EQ(curve_top(pic_gauss, 6), curve_top(pic_gauss, 45));
  EXPECT_EQ(curve_top(pic_rect, 6), curve_top(pic_rect, 45));
  EXPECT_GT(curve_top(pic_welch, 6), curve_top(pic_welch, 39));
}

}  // namespace
}  // namespace ui_test
