// The Raw Sinus dot trace.
#include "display/waveform.h"

#include <algorithm>

#include "analysis/buffers.h"
#include "display_fixture.h"
#include "pc/graphics.h"
#include "ui/menu_bar.h"

namespace display_testing {
namespace {

// Plots 512 samples of analysis::fftdata as one dot each, sample i in column 50 + i, and checks
// rows and erasing. display::old_pixel[i] keeps the row of the last dot, and the next call clears
// that row before drawing the new dot. SetUp therefore zeroes both arrays, so that no test
// inherits dots or samples from another.
class Waveform : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // The buffer is a global shared by the tests, so it is set up just once, and this has to come
    // before samples(0) writes through the pointer.
    if (!analysis::fftdata) analysis::setup_buffers(512);
    set_mode(raw_sinus);
    std::fill(std::begin(display::old_pixel), std::end(display::old_pixel), int16_t(0));
    samples(0);
  }
  static void samples(int16_t v) { std::fill(analysis::fftdata, analysis::fftdata + 512, v); }
  // Rows of column x that are not colour 0.
  static int lit_rows(int x) {
    int lit = 0;
    for (int y = 0; y < 480; ++y) lit += at(x, y) != 0;
    return lit;
  }
};

struct DotCase {
  int menu;
  int16_t sample;
  int row;  // -1: off the screen, not drawn
};

class WaveformDot : public Waveform, public testing::WithParamInterface<DotCase> {};

TEST_P(WaveformDot, LiesOnTheCentreLineMinusTheScaledSample) {
  const DotCase& c = GetParam();
  ui::meny_on_off = int16_t(c.menu);
  // Sample 100 lands in column 50 + 100 = 150; the other samples stay 0.
  analysis::fftdata[100] = c.sample;  // column 150
  display::draw_waveform();
  if (c.row < 0) {
    EXPECT_EQ(lit_rows(150), 0);
  } else {
    EXPECT_EQ(at(150, c.row), 2);
    EXPECT_EQ(lit_rows(150), 1);
  }
}

// The row is 280 - sample / 100 with the menu and 240 - sample / 50 without, with fractions
// dropped towards zero: -149 / 50 is -2, giving 242. Without the menu, 12000 just reaches row 0
// and 12050 gives -1, which is off the screen.
INSTANTIATE_TEST_SUITE_P(Samples, WaveformDot,
                         testing::Values(DotCase{1, 0, 280}, DotCase{0, 0, 240}, DotCase{1, -150, 281},
                                         DotCase{1, 150, 279}, DotCase{0, 150, 237}, DotCase{0, -149, 242},
                                         DotCase{1, 20100, 79}, DotCase{1, 32767, -1}, DotCase{1, -32768, -1},
                                         DotCase{0, 12000, 0}, DotCase{0, 12050, -1}, DotCase{0, -11950, 479},
                                         DotCase{0, -12000, -1}));

TEST_F(Waveform, SpansColumns50To561) {
  display::draw_waveform();
  EXPECT_TRUE(all_of(50, 280, 561, 280, 2));
  EXPECT_EQ(at(49, 280), 0);
  EXPECT_EQ(at(562, 280), 0);
  // The last sample, in column 561, has its row recorded too.
  EXPECT_EQ(display::old_pixel[511], 280);
}

TEST_F(Waveform, FirstFrameErasesRowZero) {
  // old_pixel starts at 0, so the first call clears row 0 as if dots had been there. Colour 5
  // makes that visible, and columns 49 and 562 show where it stops.
  setfillstyle(SOLID_FILL, 5);
  bar(0, 0, 639, 0);
  display::draw_waveform();
  EXPECT_TRUE(all_of(50, 0, 561, 0, 0));
  EXPECT_EQ(at(49, 0), 5);
  EXPECT_EQ(at(562, 0), 5);
}

TEST_F(Waveform, EachDotIsErasedWhereItWasDrawn) {
  display::draw_waveform();
  // The old row must come from old_pixel: worked out again from the new centre line, it would be
  // 240 and the dot at 280 would stay.
  ui::meny_on_off = 0;  // the centre line moves, the old dots still go
  analysis::fftdata[0] = 500;
  display::draw_waveform();
  EXPECT_EQ(at(50, 280), 0);
  EXPECT_EQ(at(51, 280), 0);
  EXPECT_EQ(at(50, 230), 2);
  EXPECT_EQ(at(51, 240), 2);
  EXPECT_EQ(lit_rows(50), 1);
}

TEST_F(Waveform, OffScreenDotIsRememberedAndItsEraseClipped) {
  analysis::fftdata[7] = 32767;
  display::draw_waveform();
  // 280 - 32767 / 100 = -47 is stored unclipped, so the next call tries to erase a row above the
  // screen and must write nothing there.
  EXPECT_EQ(display::old_pixel[7], -47);
  samples(0);
  display::draw_waveform();
  EXPECT_EQ(at(57, 280), 2);
  EXPECT_EQ(lit_rows(57), 1);
}

}  // namespace
}  // namespace display_testing
