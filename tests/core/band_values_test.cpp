/*
 * Checks how a band of display columns is reduced to one bar value. The tests write rows straight
 * into core::soyle_tmp, where 450 is the base line and a smaller number is a louder column, then
 * call the reduction for one band or for all the bars. That array, the band table and the mode
 * flag are globals, so each test fills the columns it relies on first.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/frame_steps.h"
#include "core/program.h"
#include "core/state.h"
#include "display/ranges.h"

namespace {

struct SampledIndex {
  int16_t a, b;
  int16_t index;
  bool looked_at;
};

// Each parameter set plants one loud column in an otherwise silent row and says whether the band
// should notice it.
class Gjennomsnitt : public testing::TestWithParam<SampledIndex> {};

TEST_P(Gjennomsnitt, LooksAtEverySecondColumnFromTheFirst) {
  const SampledIndex c = GetParam();
  // Against 450 everywhere else, a result of 200 can come only from the planted column.
  std::fill(std::begin(core::soyle_tmp), std::end(core::soyle_tmp), int16_t(450));
  core::soyle_tmp[c.index] = 200;
  EXPECT_EQ(core::gjennomsnitt(c.a, c.b), c.looked_at ? 200 : 450)
      << "band (" << c.a << ", " << c.b << "), index " << c.index;
}

// Band (12, 22) is expected to read 12, 14 and 20 but not its own end 22, while (8, 10) does read
// 10, because that is a + 2.
INSTANTIATE_TEST_SUITE_P(IndexPattern, Gjennomsnitt,
                         testing::Values(SampledIndex{7, 7, 7, true}, SampledIndex{7, 7, 8, false},
                                         SampledIndex{8, 10, 8, true}, SampledIndex{8, 10, 9, false},
                                         SampledIndex{8, 10, 10, true}, SampledIndex{12, 22, 12, true},
                                         SampledIndex{12, 22, 14, true}, SampledIndex{12, 22, 20, true},
                                         SampledIndex{12, 22, 21, false}, SampledIndex{12, 22, 22, false},
                                         SampledIndex{12, 22, 13, false},
                                         // a + 2 is looked at even beyond b
                                         SampledIndex{1, 2, 1, true}, SampledIndex{1, 2, 2, false},
                                         SampledIndex{1, 2, 3, true}, SampledIndex{404, 460, 458, true},
                                         SampledIndex{404, 460, 460, false}));

// The sampled rows 300, 320 and 250 must give 250, the smallest; neither an average nor the first
// value found would pass.
TEST(BandValues, KeepTheLoudestSampledRow) {
  std::fill(std::begin(core::soyle_tmp), std::end(core::soyle_tmp), int16_t(450));
  core::soyle_tmp[14] = 300;
  core::soyle_tmp[18] = 250;
  core::soyle_tmp[16] = 320;
  EXPECT_EQ(core::gjennomsnitt(12, 22), 250);
}

TEST(BandValues, ThreeBandDisplayUsesItsFixedTableWhateverTheRange) {
  std::fill(std::begin(core::soyle_tmp), std::end(core::soyle_tmp), int16_t(450));
  for (int n = 1; n <= 14; ++n) display::band[n] = {100, 100};  // a range that looks elsewhere
  core::soyle_tmp[2] = 111;                                     // bar 1 of the fixed table is (2, 2)
  core::soyle_tmp[4] = 222;                                     // bar 2 is (4, 4)
  core::soyle_tmp[404] = 333;                                   // bar 14 is (404, 460)
  core::graf3 = 1;
  core::compute_band_values();
  core::graf3 = 0;
  EXPECT_EQ(core::stolpe[1], 111);
  EXPECT_EQ(core::stolpe[2], 222);
  EXPECT_EQ(core::stolpe[14], 333);
  // Same columns, flag off: bar 1 now reads column 100, which is still at 450, so the earlier 111
  // came from the fixed table.
  core::compute_band_values();
  EXPECT_EQ(core::stolpe[1], 450) << "other modes follow the band table";
}

}  // namespace
