// What a run writes: trace lines and PNG shots.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>

#include "machines/sim/png_shot.h"
#include "machines/sim/trace.h"
#include "support/sim_run.h"

namespace {

TEST(Trace, LineHasItsFieldsInOrder) {
  machine::FrameReport r;
  // Microseconds are cut to whole milliseconds, not rounded: 12999 gives 12.
  r.begin_us = 12'999;
  r.mode = 2;
  r.menu = 1;
  r.help = 0;
  // Neighbouring values differ, so a shifted or swapped entry shows in the text.
  for (int i = 0; i < 14; ++i) {
    r.bands[i] = static_cast<int16_t>(450 - i);
    r.bars[i] = static_cast<int16_t>(100 + i);
  }
  r.bg[0] = 1;
  r.bg[1] = 2;
  r.bg[2] = 63;
  r.clip = 1;
  r.windfunc = 3;
  r.ys = 4;
  r.bar_range = 5;
  EXPECT_EQ(sim::trace_line(7, r, false),
            "{\"frame\":7,\"t_ms\":12,\"mode\":2,\"menu\":1,\"help\":0,"
            "\"bands\":[450,449,448,447,446,445,444,443,442,441,440,439,438,437],"
            "\"bars\":[100,101,102,103,104,105,106,107,108,109,110,111,112,113],"
            "\"bg\":[1,2,63],\"clip\":1,\"windfunc\":3,\"ys\":4,\"bar_range\":5}\n");

  int16_t cols[sim::trace_columns];
  // Runs from -5 to 633, which covers negative numbers as well. The report holds a pointer to this
  // local array, which must live through the calls below.
  for (int i = 0; i < sim::trace_columns; ++i) cols[i] = static_cast<int16_t>(i - 5);
  r.cols = cols;
  std::string line = sim::trace_line(7, r, true);
  // The flag alone decides: cols is set in the report, yet left out of the line.
  EXPECT_EQ(sim::trace_line(7, r, false).find("cols"), std::string::npos);
  auto values = testing_support::int_array(line, "cols");
  ASSERT_EQ(values.size(), 639u);
  EXPECT_EQ(values.front(), -5);
  EXPECT_EQ(values.back(), 633);
  // The columns come last on the line, directly before the closing brace.
  EXPECT_EQ(line.substr(line.size() - 7), ",633]}\n");
}

TEST(Shots, PngHoldsTheScreenInItsColours) {
  testing_support::ScratchDir dir;
  std::vector<uint8_t> pixels(machine::screen_width * machine::screen_height, 0);
  pixels[0] = 1;                                   // top left
  pixels[machine::screen_width * 480 - 1] = 15;    // bottom right
  pixels[machine::screen_width * 100 + 200] = 17;  // drawn colour 17 is index 1
  machine::FrameView view;
  view.pixels = pixels.data();
  // Palette levels run from 0 to 63 and are stretched to 0 to 255 in the file: 63 becomes 255, 32
  // becomes 130 and 10 becomes 40.
  view.colours[0][2] = 10;
  view.colours[1][0] = 63;
  view.colours[15][0] = view.colours[15][1] = view.colours[15][2] = 32;
  view.pointer_visible = true;
  std::string path = (dir / "s.png").string(), error;
  ASSERT_TRUE(sim::write_png(path, view, error)) << error;

  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 480u);
  // The format must be set before PNG_IMAGE_SIZE, which works out the buffer from it: 640 * 480 *
  // 3 = 921600 bytes.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  // Rows follow each other without padding, three bytes to a pixel.
  auto at = [&](int x, int y) {
    const uint8_t* p = &rgb[(static_cast<std::size_t>(y) * 640 + x) * 3];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(at(0, 0), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(at(639, 479), (std::vector<int>{130, 130, 130}));
  EXPECT_EQ(at(200, 100), (std::vector<int>{255, 0, 0}));
  // An untouched pixel shows colour 0, the dark blue background, although pointer_visible is set.
  EXPECT_EQ(at(320, 240), (std::vector<int>{0, 0, 40}));
}

TEST(Shots, UnwritablePathIsReported) {
  testing_support::ScratchDir dir;
  std::vector<uint8_t> pixels(machine::screen_width * machine::screen_height, 0);
  machine::FrameView view;
  view.pixels = pixels.data();
  std::string path = (dir / "no/such/dir.png").string(), error;
  EXPECT_FALSE(sim::write_png(path, view, error));
  // The message must name the path, so that the user can tell which shot failed.
  EXPECT_NE(error.find(path), std::string::npos);
}

}  // namespace
