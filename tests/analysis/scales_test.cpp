/*
 * Checks how 256 spectrum bins are spread over 639 columns and how magnitudes are scaled to
 * pixels. setup_xscale fills x with a bin, or -1 for an empty column; setup_linscales then gives
 * each column a factor in yscale and all columns one common shift, so that a height is magnitude *
 * yscale >> shift. All of these are globals, so set_sensitivity builds them anew for the step a
 * test needs.
 */
#include "analysis/scales.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "analysis_fixture.h"

namespace {

using namespace analysis_test;

std::vector<int16_t> columns(int first, int last) {
  analysis::setup_xscale();
  return {analysis::x + first, analysis::x + last + 1};
}

TEST(XScale, FirstAndLastColumns) {
  EXPECT_EQ(columns(0, 12), (std::vector<int16_t>{0, -1, 1, -1, 2, -1, -1, 3, -1, 4, -1, -1, 5}));
  EXPECT_EQ(columns(630, 638), (std::vector<int16_t>{-1, 253, -1, 254, -1, -1, 255, -1, -1}));
}

TEST(XScale, EveryBinBelowHalfTheLengthHasExactlyOneColumnInOrder) {
  std::vector<int16_t> x = columns(0, 638);
  std::array<int, P + 1> seen{};
  int previous = -1, none = 0;
  for (int k = 0; k < 639; ++k) {
    if (x[k] == -1) {
      ++none;
      continue;
    }
    // A failed assert leaves the test at once, so seen is not indexed out of bounds below.
    ASSERT_GE(x[k], 0) << "column " << k;
    ASSERT_LT(x[k], P) << "column " << k;
    ASSERT_GT(x[k], previous) << "column " << k;
    previous = x[k];
    ++seen[x[k]];
  }
  for (int bin = 0; bin < P; ++bin) EXPECT_EQ(seen[bin], 1) << "bin " << bin;
  EXPECT_EQ(seen[P], 0);
  // 639 columns less 256 bins.
  EXPECT_EQ(none, 383);
}

void set_sensitivity(int16_t ys) {
  analysis::setup_xscale();
  analysis::ys = ys;
  analysis::setup_linscales();
}

// The callers index yscale with the result unchecked, so they must pass a bin that has a column, 0
// to 255.
int column_of(int bin) {
  for (int k = 0; k < 639; ++k)
    if (analysis::x[k] == bin) return k;
  return -1;
}

// The factors grow roughly with the square root of the bin: 3110 * sqrt(23) is close to 14925.
// Pixels per unit is the factor over 2^shift, for step 10 11940 / 65536 = 0.1822. Up to step 18
// the rows fall as 1 / ys; from 19 on they are smaller by a further factor of 20, as in 1.8219 /
// (19 * 20) = 0.0048.
struct ScaleCase {
  int16_t ys;
  int16_t shift;
  uint16_t bin1, bin23, bin255;
  double pixels_per_unit_at_bin23;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << "ys " << c.ys; }

class LinScales : public testing::TestWithParam<ScaleCase> {};

TEST_P(LinScales, ShiftAndFactors) {
  const ScaleCase& c = GetParam();
  set_sensitivity(c.ys);
  EXPECT_EQ(analysis::shift, c.shift);
  EXPECT_EQ(analysis::yscale[column_of(1)], c.bin1);
  EXPECT_EQ(analysis::yscale[column_of(23)], c.bin23);
  EXPECT_EQ(analysis::yscale[column_of(255)], c.bin255);
  EXPECT_NEAR(analysis::yscale[column_of(23)] / double(1 << analysis::shift), c.pixels_per_unit_at_bin23,
              5e-5);
}

// A factor of zero gives height zero whatever the magnitude, which keeps the DC entry out of the
// picture.
TEST_P(LinScales, DcAndEmptyColumnsStayAtTheBaseline) {
  set_sensitivity(GetParam().ys);
  EXPECT_EQ(analysis::x[0], 0);
  EXPECT_EQ(analysis::yscale[0], 0);
  for (int k = 0; k < 639; ++k) {
    if (analysis::x[k] == -1) {
      ASSERT_EQ(analysis::yscale[k], 0) << "column " << k;
    }
  }
}

TEST_P(LinScales, FactorsGrowWithFrequencyAndFitSixteenBits) {
  set_sensitivity(GetParam().ys);
  int previous = 0;
  for (int k = 1; k < 639; ++k) {
    if (analysis::x[k] == -1) continue;
    // A factor that wrapped past 65535 would show here as a drop.
    ASSERT_GE(analysis::yscale[k], previous) << "column " << k;
    previous = analysis::yscale[k];
  }
  EXPECT_GE(previous, 32768 * 0.99);  // bin 255 lies just below half the rate
}

INSTANTIATE_TEST_SUITE_P(Sensitivity, LinScales,
                         testing::Values(ScaleCase{1, 13, 3110, 14925, 49706, 1.8219},
                                         ScaleCase{5, 15, 2488, 11940, 39765, 0.3644},
                                         ScaleCase{10, 16, 2488, 11940, 39765, 0.1822},
                                         ScaleCase{18, 17, 2765, 13266, 44183, 0.1012},
                                         ScaleCase{19, 21, 2095, 10055, 33486, 0.0048},
                                         ScaleCase{20, 22, 3981, 19104, 63624, 0.0046},
                                         ScaleCase{21, 22, 3792, 18194, 60594, 0.0043}));

// 11940 * 1638 = 19557720, and shifted right by 16 bits that is 298, with the fraction dropped.
TEST(LinScales, MagnitudeAtBin23IsDrawnInPixels) {
  set_sensitivity(10);
  uint32_t pixels = (uint32_t{analysis::yscale[column_of(23)]} * 1638u) >> analysis::shift;
  EXPECT_EQ(pixels, 298u);
}

// Equal factors with one more bit of shift give half the height.
TEST(LinScales, StepTwoIsHalfAsSensitiveAsStepOne) {
  set_sensitivity(1);
  std::vector<uint16_t> step1(analysis::yscale, analysis::yscale + 639);
  EXPECT_EQ(analysis::shift, 13);
  set_sensitivity(2);
  EXPECT_EQ(std::vector<uint16_t>(analysis::yscale, analysis::yscale + 639), step1);
  EXPECT_EQ(analysis::shift, 14);
}

// Only a damaged settings file can hold such a step: it must neither divide
// by zero nor stay in the shift loop, and reads as step 1.
TEST(LinScales, StepsBelowOneReadAsStepOne) {
  set_sensitivity(1);
  std::vector<uint16_t> step1(analysis::yscale, analysis::yscale + 639);
  for (int16_t ys : {int16_t(0), int16_t(-1), int16_t(-32768)}) {
    set_sensitivity(ys);
    EXPECT_EQ(analysis::shift, 13) << "ys " << ys;
    EXPECT_EQ(std::vector<uint16_t>(analysis::yscale, analysis::yscale + 639), step1) << "ys " << ys;
    EXPECT_EQ(analysis::ys, ys) << "the setting itself is left as it is";
  }
}

}  // namespace
