/*
 * Checks the 512-entry window table for each choice of windfunc, at single entries and by its
 * overall shape. window_table sets the global choice, has the table computed and returns a copy,
 * so a test can hold one table while the next is computed. Entries are Q15 fractions, with 32767
 * as full gain.
 */
#include <gtest/gtest.h>

#include <vector>

#include "analysis/buffers.h"
#include "analysis_fixture.h"

namespace {

using namespace analysis_test;

std::vector<int16_t> window_table(int16_t windfunc) {
  ensure_tables();
  analysis::windfunc = windfunc;
  analysis::compute_window_function();
  return {analysis::wind, analysis::wind + N};
}

struct WindowValue {
  int16_t windfunc;
  int j;
  int16_t value;
};

void PrintTo(const WindowValue& c, std::ostream* os) { *os << "windfunc " << c.windfunc << " j " << c.j; }

class WindowValues : public testing::TestWithParam<WindowValue> {};

// Hamming, for example, starts at 0.08 of full gain: 0.08 * 32767 = 2621.36, held as 2621.
TEST_P(WindowValues, MatchesTheQ15Table) {
  const WindowValue& c = GetParam();
  EXPECT_EQ(window_table(c.windfunc)[c.j], c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, WindowValues,
    testing::Values(WindowValue{0, 0, 2621}, WindowValue{0, 1, 2622}, WindowValue{0, 511, 2622},
                    WindowValue{0, 256, 32767}, WindowValue{1, 0, 0}, WindowValue{1, 1, 1},
                    WindowValue{1, 511, 1}, WindowValue{1, 256, 32767}, WindowValue{1, 128, 16383},
                    WindowValue{1, 384, 16384}, WindowValue{2, 0, 0}, WindowValue{2, 256, 32767},
                    WindowValue{4, 0, 128}, WindowValue{4, 1, 382}, WindowValue{4, 256, 32767},
                    WindowValue{5, 0, 64}, WindowValue{5, 1, 192}, WindowValue{5, 256, 32767},
                    // Inside the window, where the formulas differ most.
                    WindowValue{0, 128, 17694}, WindowValue{0, 100, 12616}, WindowValue{2, 128, 11141},
                    WindowValue{2, 100, 6216}, WindowValue{4, 128, 24607}, WindowValue{4, 100, 20647},
                    WindowValue{5, 128, 16415}, WindowValue{5, 100, 12839}));

class EveryWindow : public testing::TestWithParam<int16_t> {};

TEST_P(EveryWindow, LiesInRangeAndIsSymmetricAboutTheMiddle) {
  std::vector<int16_t> w = window_table(GetParam());
  for (int j = 0; j < N; ++j) {
    ASSERT_GE(w[j], 0) << "j " << j;
    ASSERT_LE(w[j], w[N / 2]) << "j " << j;
  }
  EXPECT_EQ(w[N / 2], 32767);
  // Hanning lands on a rounding tie at N/4 and 3N/4.
  for (int j = 1; j < N; ++j)
    if (!(GetParam() == 1 && (j == N / 4 || j == 3 * N / 4))) {
      // j starts at 1 because w[0] would pair with w[N], past the end. The tie left out is 32767 /
      // 2 = 16383.5, held as 16383 at 128 and as 16384 at 384.
      ASSERT_EQ(w[N - j], w[j]) << "j " << j;
    }
}

TEST_P(EveryWindow, SevenStepsOfTheWindowButtonReturnToTheSameTable) {
  std::vector<int16_t> start = window_table(GetParam());
  int16_t w = GetParam();
  // From 5 the steps run 6, 0, 1, 2, 3, 4, 5. No table is computed on the way, so the test
  // compares two computations for the same windfunc.
  for (int step = 0; step < 7; ++step) w = int16_t(w == 6 ? 0 : w + 1);
  EXPECT_EQ(window_table(w), start);
}

INSTANTIATE_TEST_SUITE_P(Windows, EveryWindow, testing::Range<int16_t>(0, 7));

// With alpha at zero the Gaussian is exp(0) = 1 at each entry. alpha is a global and must be set
// before window_table computes.
TEST(WindowFunction, GaussianAndRectangularPassEverySampleAtFullGain) {
  analysis::alpha = 0.0;
  EXPECT_EQ(window_table(3), std::vector<int16_t>(N, 32767));
  EXPECT_EQ(window_table(6), std::vector<int16_t>(N, 32767));
}

// 6 is the last valid choice, so 7 is the first value beyond it; the others cover negative values
// and both ends of the 16-bit range.
TEST(WindowFunction, OutOfRangeSelectsHamming) {
  std::vector<int16_t> hamming = window_table(0);
  for (int16_t w : {int16_t(7), int16_t(-1), int16_t(32767), int16_t(-32768)})
    EXPECT_EQ(window_table(w), hamming) << "windfunc " << w;
}

}  // namespace
