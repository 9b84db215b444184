// Whole tormeld-sim runs of each display mode with a 1000 Hz tone: the trace's
// bars and the shot of the last frame.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/scales.h"
#include "display/ranges.h"
#include "support/sim_run.h"

namespace {

using testing_support::ScratchDir;

constexpr int frames = 40;

struct Shot {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  bool read(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    width = int(image.width);
    height = int(image.height);
    rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
  }
  uint32_t at(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  // Pixels of column x in rows y1..y2 that differ from the background.
  int lit(int x, int y1, int y2) const {
    const uint32_t background = at(0, 300);  // column 0 is left blank by every mode
    int n = 0;
    for (int y = y1; y <= y2; ++y) n += at(x, y) != background;
    return n;
  }
};

struct ModeResult {
  std::vector<int> bands, bars;  // of the last frame
  Shot shot;
};

// Bar (1..14) of range 1 whose band holds a column showing the tone's bin (a
// column marked -1 repeats the bin to its left), and that column.
std::pair<int, int> tone_bar(double hz) {
  analysis::setup_xscale();
  display::bar_range = 1;
  display::change_bar_ranges();
  const int bin = int(hz * 512 / 22050 + 0.5);
  int shown = -1;
  for (int k = 0; k < 639; ++k) {
    if (analysis::x[k] != -1) shown = analysis::x[k];
    if (shown != bin) continue;
    for (int n = 1; n <= 14; ++n)
      if (display::band[n].a <= k && k <= display::band[n].b) return {n, k};
  }
  return {0, 0};
}

constexpr int bar_middle(int n) { return 25 + 45 * (n - 1); }
// Bars far from bar 8, where the 1000 Hz tone lies.
const int far_bars[] = {1, 2, 3, 4, 12, 13, 14};

class ModeRun : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto [bar, column] = tone_bar(1000);
    tone = bar;
    tone_column = column;
  }
  ModeResult run(int mode) {
    ScratchDir dir;
    dir.write("TORMELD.INI", testing_support::default_settings("Graph type", mode));
    const std::string trace = (dir / "trace.jsonl").string(), png = (dir / "shot.png").string();
    auto result = testing_support::run_sim({"--mic", "tone:1000", "--frames", std::to_string(frames),
                                            "--trace", trace, "--shot", std::to_string(frames) + ":" + png,
                                            "--dir", dir.path().string()});
    EXPECT_EQ(result.status, 0) << result.err;
    ModeResult r;
    auto lines = testing_support::lines_of(dir.read("trace.jsonl"));
    EXPECT_EQ(lines.size(), size_t(frames));
    if (lines.empty()) return r;
    EXPECT_EQ(testing_support::int_field(lines.back(), "mode"), mode);
    r.bands = testing_support::int_array(lines.back(), "bands");
    r.bars = testing_support::int_array(lines.back(), "bars");
    EXPECT_TRUE(r.shot.read(png));
    return r;
  }
  // The band values: loud at the tone's bar, silent far from it.
  void expect_tone_bands(const ModeResult& r) {
    ASSERT_EQ(r.bands.size(), 14u);
    EXPECT_LE(r.bands[size_t(tone - 1)], 150);
    for (int n : far_bars) EXPECT_GE(r.bands[size_t(n - 1)], 430) << "bar " << n;
  }
  static inline int tone = 0, tone_column = 0;
};

TEST_F(ModeRun, ToneSitsInBarEightOfRangeOne) { EXPECT_EQ(tone, 8); }

TEST_F(ModeRun, Normal) {
  ModeResult r = run(1);
  expect_tone_bands(r);
  EXPECT_LE(r.bars[size_t(tone - 1)], 110);
  EXPECT_GT(r.shot.lit(bar_middle(tone), 120, 440), 100) << "the pattern fills the tall bar";
  // Far bars stay low: at most their peak markers, just above a base line near 450.
  for (int n : far_bars) EXPECT_EQ(r.shot.lit(bar_middle(n), 120, 420), 0) << "bar " << n;
}

TEST_F(ModeRun, Center) {
  ModeResult r = run(4);
  expect_tone_bands(r);
  EXPECT_LE(r.bars[size_t(tone - 1)], 115);
  EXPECT_GT(r.shot.lit(bar_middle(tone), 110, 270), 50);
  EXPECT_GT(r.shot.lit(bar_middle(tone), 290, 450), 50);
  for (int n : far_bars) {
    EXPECT_GE(r.bars[size_t(n - 1)], 270) << "bar " << n;
    EXPECT_EQ(r.shot.lit(bar_middle(n), 100, 270), 0) << "bar " << n;
    EXPECT_EQ(r.shot.lit(bar_middle(n), 290, 459), 0) << "bar " << n;
  }
}

TEST_F(ModeRun, Inverse) {
  ModeResult r = run(5);
  expect_tone_bands(r);
  EXPECT_GE(r.bars[size_t(tone - 1)], 440);
  EXPECT_GT(r.shot.lit(bar_middle(tone), 110, 440), 100);
  for (int n : far_bars) {
    EXPECT_LE(r.bars[size_t(n - 1)], 120) << "bar " << n;
    EXPECT_EQ(r.shot.lit(bar_middle(n), 130, 440), 0) << "bar " << n;
  }
}

TEST_F(ModeRun, BassCenterTreble) {
  ModeResult r = run(3);
  expect_tone_bands(r);
  EXPECT_GT(r.shot.lit(315, 330, 440), 40) << "the centre band, mean of bars 5 to 9";
  EXPECT_EQ(r.shot.lit(105, 150, 420), 0) << "bass";
  EXPECT_EQ(r.shot.lit(525, 150, 420), 0) << "treble";
}

TEST_F(ModeRun, GridPlot) {
  ModeResult r = run(7);
  expect_tone_bands(r);
  EXPECT_EQ(r.bars[size_t(tone - 1)], 330) << "limited to 120 rows above the base";
  EXPECT_GT(r.shot.lit(10 + 30 * (tone - 1), 328, 332), 0) << "the front row's point";
  for (int n : far_bars) EXPECT_GE(r.bars[size_t(n - 1)], 430) << "bar " << n;
}

TEST_F(ModeRun, VoiceAnalyzer) {
  ModeResult r = run(2);
  expect_tone_bands(r);
  const int x = tone_column + 1;
  EXPECT_EQ(r.shot.lit(x, 110, 450), 341) << "the tone's column is a line from the top limit";
  EXPECT_EQ(r.shot.lit(301, 110, 420), 0) << "far from the tone";
  EXPECT_EQ(r.shot.lit(1, 80, 479), 0) << "screen column 1 is never drawn";
}

TEST_F(ModeRun, RawSinus) {
  ModeResult r = run(6);
  expect_tone_bands(r);
  // Half scale through the Hanning window: the middle of the trace swings far
  // about row 280, its ends stay near it.
  int highest = 479, lowest = 0;
  for (int x = 280; x < 330; ++x)
    for (int y = 81; y < 480; ++y)
      if (r.shot.lit(x, y, y)) {
        highest = std::min(highest, y);
        lowest = std::max(lowest, y);
      }
  EXPECT_LT(highest, 140);
  EXPECT_GT(lowest, 420);
  for (int x = 50; x <= 561; ++x) EXPECT_EQ(r.shot.lit(x, 81, 479), 1) << "one dot in column " << x;
  EXPECT_EQ(r.shot.lit(49, 81, 479), 0);
  EXPECT_EQ(r.shot.lit(562, 81, 479), 0);
}

}  // namespace
