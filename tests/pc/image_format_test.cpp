// Stored images and putimage(): layout, odd widths, clipping.
#include <gtest/gtest.h>

#include <climits>

#include "pc/graphics.h"
#include "pc/image.h"
#include "pc/screen.h"

namespace {

// Values stay within 0..15, the range of a nibble. A step in x changes the colour by 3 and a step
// in y by 5, modulo 16, so an image shifted by one column or row doesn't match.
int pattern(int x, int y) { return (x * 3 + y * 5) % 16; }

class ImageTest : public testing::Test {
 protected:
  // Each test starts by entering graphics mode. The clipping test counts pixels that aren't 0, so
  // it depends on a screen of colour 0 after this call.
  void SetUp() override {
    int driver = VGA, mode = VGAHI;
    initgraph(&driver, &mode, "");
  }
  static int pixel(int x, int y) { return pc::screen().pixels[y][x]; }
};

TEST(ImageBytes, HoldTheSizeAndTwoPixelsPerByteHighNibbleFirst) {
  // The 16 added here must be dropped, as only the low nibble is stored. Row 0 yields 16, 17, 18
  // and is kept as 0, 1, 2; row 1 yields 20, 21, 22 and is kept as 4, 5, 6.
  const pc::ImageBytes image = pc::make_image(3, 2, [](int x, int y) { return x + 4 * y + 16; });
  ASSERT_EQ(image.size(), 4u + 2 * 2);
  EXPECT_EQ(image[0], 3);
  EXPECT_EQ(image[1], 0);
  EXPECT_EQ(image[2], 2);
  EXPECT_EQ(image[3], 0);
  EXPECT_EQ(image[4], 0x01);
  EXPECT_EQ(image[5], 0x20) << "an odd row is padded with a zero nibble";
  EXPECT_EQ(image[6], 0x45);
  EXPECT_EQ(image[7], 0x60);
}

TEST(ImageBytes, RoundTripEveryPixelForOddAndEvenWidths) {
  // Width 640 doesn't fit in one byte, so it also exercises the high byte of the stored width.
  // Width 103 takes (103 + 1) / 2 = 52 bytes a row.
  for (int width : {1, 2, 7, 8, 103, 640})
    for (int height : {1, 5}) {
      const pc::ImageBytes image = pc::make_image(width, height, pattern);
      ASSERT_EQ(image.size(), 4u + size_t((width + 1) / 2) * size_t(height));
      EXPECT_EQ(pc::image_width(image.data()), width);
      EXPECT_EQ(pc::image_height(image.data()), height);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ASSERT_EQ(pc::image_pixel(image.data(), x, y), pattern(x, y));
      // Without a bounds check, an even width would read the first pixel of the next row here, or
      // run past the end when the height is 1.
      EXPECT_EQ(pc::image_pixel(image.data(), width, 0), 0) << "outside the image";
      EXPECT_EQ(pc::image_pixel(image.data(), -1, 0), 0);
      EXPECT_EQ(pc::image_pixel(image.data(), 0, height), 0);
    }
}

TEST_F(ImageTest, PutimageCopiesEveryPixelIncludingColourZero) {
  // The background differs from 0 so that a skipped pixel of colour 0 would show up as 7.
  setfillstyle(SOLID_FILL, 7);
  bar(0, 0, 639, 479);
  const pc::ImageBytes image = pc::make_image(13, 9, pattern);
  putimage(100, 50, image.data(), COPY_PUT);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 13; ++x) ASSERT_EQ(pixel(100 + x, 50 + y), pattern(x, y)) << x << "," << y;
  // These are the pixels just outside the left, right and bottom edges: 100 + 13 = 113 and 50 + 9
  // = 59.
  EXPECT_EQ(pixel(99, 50), 7);
  EXPECT_EQ(pixel(113, 50), 7);
  EXPECT_EQ(pixel(100, 59), 7);
}

struct Placement {
  const char* name;
  int left, top;
};

class PutimageClipping : public ImageTest, public testing::WithParamInterface<Placement> {};

TEST_P(PutimageClipping, DrawsTheVisiblePartInPlace) {
  const Placement& p = GetParam();
  // Colours run from 1 to 15 and never hit 0, so a drawn pixel can be told from the background
  // when they are counted.
  const pc::ImageBytes image = pc::make_image(31, 17, [](int x, int y) { return 1 + (x + y) % 15; });
  putimage(p.left, p.top, image.data(), COPY_PUT);
  int drawn = 0, expected = 0;
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 31; ++x) {
      const long long sx = (long long)p.left + x, sy = (long long)p.top + y;
      if (sx < 0 || sx >= 640 || sy < 0 || sy >= 480) continue;
      ++expected;
      ASSERT_EQ(pixel(int(sx), int(sy)), 1 + (x + y) % 15);
    }
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) drawn += pixel(x, y) != 0;
  EXPECT_EQ(drawn, expected);
}

// "gone_left" puts the last of 31 columns at -1. "corner" leaves 10 x 5 = 50 pixels visible. The
// two far cases overflow int if the image size is added to the position without widening.
INSTANTIATE_TEST_SUITE_P(Edges, PutimageClipping,
                         testing::Values(Placement{"inside", 300, 200}, Placement{"left", -10, 100},
                                         Placement{"top", 100, -5}, Placement{"right", 620, 100},
                                         Placement{"bottom", 100, 470}, Placement{"corner", 630, 475},
                                         Placement{"gone_left", -31, 0}, Placement{"gone_below", 0, 480},
                                         Placement{"far", INT_MAX, INT_MIN},
                                         Placement{"far_neg", INT_MIN, INT_MAX}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
