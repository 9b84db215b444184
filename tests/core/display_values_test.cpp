// The per-column display values from a crafted spectrum.
#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/buffers.h"
#include "analysis/fft.h"
#include "analysis/scales.h"
#include "core/frame_steps.h"
#include "core/state.h"
#include "ui/menu_bar.h"

namespace {

class DisplayValues : public testing::Test {
 protected:
  // The buffers, the transform's tables and the column map have to exist before set_bin and
  // column_of use them. Clearing the spectrum leaves each test with just the bins it sets.
  void SetUp() override {
    analysis::setup_buffers(512);
    analysis::InitializeFFT(512);
    analysis::setup_xscale();
    set_sensitivity(10);
    std::fill(analysis::fftdata, analysis::fftdata + 512, int16_t(0));
    core::graf1 = 1;
    core::graf2 = 0;
    core::nullstill = 0;
    ui::meny_on_off = 1;
  }
  // The scales are rebuilt after ys is stored, so that the column factors match the new
  // sensitivity.
  static void set_sensitivity(int16_t ys) {
    analysis::ys = ys;
    analysis::setup_linscales();
  }
  // The spectrum is stored in bit-reversed order: the table gives the place of a bin's real part,
  // and the imaginary part follows it.
  static void set_bin(int bin, int16_t re, int16_t im) {
    analysis::fftdata[analysis::BitReversed[bin]] = re;
    analysis::fftdata[analysis::BitReversed[bin] + 1] = im;
  }
  // Returns the first column showing the bin, or -1. The tests index with the result directly, so
  // they need bins that have a column.
  static int column_of(int bin) {
    for (int k = 0; k < 639; ++k)
      if (analysis::x[k] == bin) return k;
    return -1;
  }
};

// 1638 x 11940 is 19,557,720, and shifted right by 16 that is 298, which puts the row at 152.
TEST_F(DisplayValues, MagnitudeScaledByTheColumnFactor) {
  // ys 10: bin 23 has factor 11940 with shift 16, so 1638 is drawn 298 rows high.
  set_bin(23, 1638, 0);
  core::compute_display_values();
  EXPECT_EQ(core::soyle_tmp[column_of(23)], 450 - 298);
}

TEST_F(DisplayValues, SilenceSitsOnTheBaseLine) {
  core::compute_display_values();
  for (int k = 0; k < 639; ++k) ASSERT_EQ(core::soyle_tmp[k], 450) << k;
}

TEST_F(DisplayValues, AColumnWithoutABinRepeatsItsLeftNeighbour) {
  // Parts of 3000 and 4000 give a magnitude of exactly 5000.
  set_bin(1, 3000, 4000);
  core::compute_display_values();
  ASSERT_EQ(analysis::x[3], -1);
  // Without this, two silent columns would satisfy the next line as well.
  EXPECT_LT(core::soyle_tmp[2], 450);
  EXPECT_EQ(core::soyle_tmp[3], core::soyle_tmp[2]);
  EXPECT_EQ(analysis::lasty[3], core::soyle_tmp[3]);
}

TEST_F(DisplayValues, TopLimitFollowsTheMenuBar) {
  set_bin(100, 30000, 0);
  for (auto [menu, top] : {std::pair{1, 100}, std::pair{0, 25}}) {
    ui::meny_on_off = int16_t(menu);
    core::compute_display_values();
    EXPECT_EQ(core::soyle_tmp[column_of(100)], top) << "menu " << menu;
  }
}

TEST_F(DisplayValues, ALoudBinAtFullSensitivityStaysAtTheTop) {
  // 49706 x 32767 >> 13 lies about 198000 rows above the base line: far beyond a
  // 16-bit row, which would wrap back into the picture.
  set_sensitivity(1);
  set_bin(255, 32767, 0);
  ui::meny_on_off = 0;
  core::compute_display_values();
  EXPECT_EQ(core::soyle_tmp[column_of(255)], 25);
}

// The two squares add up to 2,147,483,648, one more than a signed 32-bit integer holds.
TEST_F(DisplayValues, FullScaleOnBothPartsDoesNotOverflow) {
  set_bin(50, -32768, -32768);
  core::compute_display_values();
  EXPECT_EQ(core::soyle_tmp[column_of(50)], 100);
}

}  // namespace
