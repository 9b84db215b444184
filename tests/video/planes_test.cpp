// Placing the screen in a video picture and its colours in the planes.
#include "machines/video/planes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "machines/video/layout.h"

namespace {

// A 4:2:0 picture of width x height (both even) in planes of its own.
struct Yuv420Picture {
  std::vector<uint8_t> y, cb, cr;
  video::Planes planes;
  Yuv420Picture(int width, int height)
      : y(std::size_t(width) * height), cb(std::size_t(width / 2) * (height / 2)), cr(cb.size()) {
    planes.data[0] = y.data();
    planes.data[1] = cb.data();
    planes.data[2] = cr.data();
    planes.stride[0] = width;
    planes.stride[1] = planes.stride[2] = width / 2;
  }
};

TEST(VideoPlacement, FitFillsTheHeightOrWidthCentredAtEvenOffsets) {
  struct Case {
    int w, h, shown_w, shown_h, left, top;
    int scale;  // 0: not a whole-number scale
  };
  const Case cases[] = {{640, 480, 640, 480, 0, 0, 1},       {1280, 720, 960, 720, 160, 0, 0},
                        {1920, 1080, 1440, 1080, 240, 0, 0}, {3840, 2160, 2880, 2160, 480, 0, 0},
                        {1366, 768, 1024, 768, 170, 0, 0},   {1282, 962, 1282, 960, 0, 0, 0},
                        {2560, 1440, 1920, 1440, 320, 0, 3}, {7680, 4320, 5760, 4320, 960, 0, 9},
                        {1300, 960, 1280, 960, 10, 0, 2},    {1280, 1024, 1280, 960, 0, 32, 2},
                        {700, 480, 640, 480, 30, 0, 1}};
  for (const Case& c : cases) {
    auto p = video::fitted(c.w, c.h);
    ASSERT_TRUE(p) << c.w << "x" << c.h;
    EXPECT_EQ(p->shown_width, c.shown_w) << c.w << "x" << c.h;
    EXPECT_EQ(p->shown_height, c.shown_h) << c.w << "x" << c.h;
    EXPECT_EQ(p->whole(), c.scale != 0) << c.w << "x" << c.h;
    if (c.scale != 0) {
      EXPECT_EQ(p->scale, c.scale) << c.w << "x" << c.h;
    }
    EXPECT_EQ(p->left, c.left) << c.w << "x" << c.h;
    EXPECT_EQ(p->top, c.top) << c.w << "x" << c.h;
    EXPECT_EQ(p->width, c.w);
    EXPECT_EQ(p->height, c.h);
  }
  for (auto [w, h] : {std::pair{638, 480}, {640, 478}, {1281, 960}, {1280, 961}, {7682, 4320}})
    EXPECT_FALSE(video::fitted(w, h)) << w << "x" << h;
}

TEST(VideoPlacement, MatrixIsBt709FromHdSizesOn) {
  EXPECT_EQ(video::matrix_for(video::scaled(1)), video::Matrix::bt601);
  EXPECT_EQ(video::matrix_for(video::scaled(2)), video::Matrix::bt709);
  EXPECT_EQ(video::matrix_for(*video::fitted(1280, 720)), video::Matrix::bt709);
}

TEST(VideoPlanes, LimitedRangeGreysAndPrimaries) {
  const uint8_t black[3] = {0, 0, 0}, white[3] = {255, 255, 255}, red[3] = {255, 0, 0};
  for (auto m : {video::Matrix::bt601, video::Matrix::bt709}) {
    auto k = video::to_ycc(black, m), w = video::to_ycc(white, m), r = video::to_ycc(red, m);
    EXPECT_EQ(k.y, 16);
    EXPECT_EQ(k.cb, 128);
    EXPECT_EQ(w.y, 235);
    EXPECT_EQ(w.cr, 128);
    EXPECT_EQ(r.cr, 240);
  }
  EXPECT_EQ(video::to_ycc(red, video::Matrix::bt601).y, 81);
  EXPECT_EQ(video::to_ycc(red, video::Matrix::bt709).y, 63);
}

// A picture of the screen: one-pixel vertical lines of colours 1 and 2 at
// scale 2 in 4:2:0 keep each chroma sample the colour of its own pixel, and
// the border is black.
TEST(VideoPlanes, EvenScaleChromaStaysInsideItsPixel) {
  std::vector<uint8_t> screen(640 * 480);
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = (i % 2 == 0) ? 1 : 2 + 16;  // 18 draws colour 2
  machine::FrameView view;
  view.pixels = screen.data();
  view.colours[1][0] = 63;  // red
  view.colours[2][2] = 63;  // blue
  auto placement = *video::fitted(1300, 960);
  ASSERT_EQ(placement.scale, 2);
  Yuv420Picture picture(1300, 960);
  auto &y = picture.y, &cb = picture.cb, &cr = picture.cr;
  video::PlaneWriter(placement, video::PixelLayout::yuv420, video::Matrix::bt709).write(view, picture.planes);
  const uint8_t red[3] = {255, 0, 0}, blue[3] = {0, 0, 255};
  auto r = video::to_ycc(red, video::Matrix::bt709), b = video::to_ycc(blue, video::Matrix::bt709);
  // left 10, top 0: chroma column 5 + x shows screen column x.
  for (int x = 0; x < 640; ++x) {
    const auto& want = x % 2 == 0 ? r : b;
    ASSERT_EQ(cr[100 * 650 + 5 + x], want.cr) << x;
    ASSERT_EQ(cb[100 * 650 + 5 + x], want.cb) << x;
    ASSERT_EQ(y[201 * 1300 + 10 + 2 * x + 1], want.y) << x;
  }
  EXPECT_EQ(cr[100 * 650 + 4], 128);
  EXPECT_EQ(y[0], 16);
  EXPECT_EQ(y[959 * 1300 + 1299], 16);
  EXPECT_EQ(y[5 * 1300 + 9], 16) << "the left border";
}

}  // namespace

namespace {

// At an odd scale a 4:2:0 chroma sample may straddle two screen pixels: it
// takes their average, never a third colour.
TEST(VideoPlanes, OddScaleChromaAveragesItsTwoPixels) {
  std::vector<uint8_t> screen(640 * 480);
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = (i % 2 == 0) ? 1 : 2;
  machine::FrameView view;
  view.pixels = screen.data();
  view.colours[1][0] = 63;
  view.colours[2][2] = 63;
  auto placement = *video::fitted(1920, 1440);
  ASSERT_EQ(placement.scale, 3);
  ASSERT_EQ(placement.left, 0);
  Yuv420Picture picture(1920, 1440);
  auto &y = picture.y, &cr = picture.cr;
  video::PlaneWriter(placement, video::PixelLayout::yuv420, video::Matrix::bt709).write(view, picture.planes);
  const uint8_t red[3] = {255, 0, 0}, blue[3] = {0, 0, 255};
  auto r = video::to_ycc(red, video::Matrix::bt709), b = video::to_ycc(blue, video::Matrix::bt709);
  // Output columns 0-2 red, 3-5 blue: chroma 0 red, 1 straddles, 2 blue.
  EXPECT_EQ(cr[300 * 960 + 0], r.cr);
  EXPECT_EQ(cr[300 * 960 + 1], (2 * r.cr + 2 * b.cr + 2) / 4);
  EXPECT_EQ(cr[300 * 960 + 2], b.cr);
  EXPECT_EQ(y[600 * 1920 + 2], r.y);
  EXPECT_EQ(y[600 * 1920 + 3], b.y);
}

}  // namespace

// 1280x720: 1.5 picture pixels a screen pixel, so every two screen columns
// become a pure one, a half-and-half blend and the other pure one.
TEST(VideoPlanes, FilledPicturesAverageTheAreasTheyCover) {
  std::vector<uint8_t> screen(640 * 480);
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = (i % 2 == 0) ? 1 : 2;
  machine::FrameView view;
  view.pixels = screen.data();
  view.colours[1][0] = 63;
  view.colours[2][2] = 63;
  auto placement = *video::fitted(1280, 720);
  Yuv420Picture picture(1280, 720);
  video::PlaneWriter(placement, video::PixelLayout::yuv420, video::Matrix::bt709).write(view, picture.planes);
  const uint8_t red[3] = {255, 0, 0}, blue[3] = {0, 0, 255};
  auto r = video::to_ycc(red, video::Matrix::bt709), b = video::to_ycc(blue, video::Matrix::bt709);
  for (int row : {0, 1, 359, 719})
    for (int k = 0; k < 320; ++k) {
      const uint8_t* y = &picture.y[std::size_t(row) * 1280 + 160 + 3 * k];
      ASSERT_EQ(y[0], r.y) << k;
      ASSERT_NEAR(y[1], (r.y + b.y) / 2.0, 0.5) << k;
      ASSERT_EQ(y[2], b.y) << k;
    }
  EXPECT_EQ(picture.y[159], 16);
  EXPECT_EQ(picture.y[1120], 16);
  // Chroma at half size: each sample covers 4/3 screen columns.
  EXPECT_EQ(picture.cr[80 + 0], uint8_t(std::lround((3 * r.cr + b.cr) / 4.0)));
  EXPECT_EQ(picture.cb[80 - 1], 128);
}
