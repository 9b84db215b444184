/*
 * Runs setup_buffers once with memory available and once for each of its four allocations failing.
 * The tests work on the analysis globals themselves, so they first fill them with values setup
 * must replace or leave alone. The failure case puts the earlier block pointers back at its end,
 * since other code shares them.
 */
#include "analysis/buffers.h"

#include <gtest/gtest.h>

#include "analysis_fixture.h"
#include "pc/memory.h"

namespace {

using namespace analysis_test;

TEST(SetupBuffers, AllocatesFourBlocksAndClearsMarksAndTrace) {
  analysis::flag[0] = 1;
  analysis::flag[1] = 1;
  // 7 differs from the expected 450, so a column that setup skips shows up below.
  for (auto& row : analysis::lasty) row = 7;
  for (const int16_t* b : {analysis::buffer[0], analysis::buffer[1], analysis::fftdata, analysis::wind})
    keep(b);
  analysis::setup_buffers(core::fftlen);
  const int16_t* blocks[] = {analysis::buffer[0], analysis::buffer[1], analysis::fftdata, analysis::wind};
  for (const int16_t* b : blocks) ASSERT_NE(b, nullptr);
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) EXPECT_NE(blocks[i], blocks[j]);
  EXPECT_EQ(analysis::flag[0], 0);
  EXPECT_EQ(analysis::flag[1], 0);
  for (int k = 0; k < 639; ++k) ASSERT_EQ(analysis::lasty[k], 450) << "column " << k;
  // Every block holds a whole block of samples.
  for (int16_t* b : {analysis::buffer[0], analysis::buffer[1], analysis::fftdata, analysis::wind})
    for (int i = 0; i < N; ++i) b[i] = int16_t(i);
}

// The nth allocation fails: buffer[0], buffer[1], fftdata, wind in that order.
class SetupBuffersFailure : public testing::TestWithParam<int> {};

TEST_P(SetupBuffersFailure, PrintsOneLineAndExitsWithStatusOne) {
  const int failing = GetParam();
  int16_t* before[] = {analysis::buffer[0], analysis::buffer[1], analysis::fftdata, analysis::wind};
  for (auto& row : analysis::lasty) row = 7;
  // Starting from null, a pointer that is set afterwards must come from this call.
  analysis::buffer[0] = analysis::buffer[1] = analysis::fftdata = analysis::wind = nullptr;

  pc::fail_allocation(failing);
  Ending ending = run_until_exit([] { analysis::setup_buffers(core::fftlen); });
  pc::fail_allocation(0);

  EXPECT_EQ(ending.status, 1);
  EXPECT_EQ(ending.text, "Unable to allocate enough memory for the buffers!\n");
  int16_t* after[] = {analysis::buffer[0], analysis::buffer[1], analysis::fftdata, analysis::wind};
  for (int i = 0; i < 4; ++i) {
    // With failing = 3, i < 2 holds for buffer[0] and buffer[1] only, so fftdata and wind must
    // still be null.
    EXPECT_EQ(after[i] != nullptr, i < failing - 1) << "allocation " << i + 1;
    keep(after[i]);
  }
  EXPECT_EQ(analysis::lasty[0], 7) << "the trace is set only after all four allocations";

  // The checks above are EXPECT, not ASSERT, so a failed one still reaches this restore.
  analysis::buffer[0] = before[0];
  analysis::buffer[1] = before[1];
  analysis::fftdata = before[2];
  analysis::wind = before[3];
}

INSTANTIATE_TEST_SUITE_P(EachAllocation, SetupBuffersFailure, testing::Values(1, 2, 3, 4));

}  // namespace
