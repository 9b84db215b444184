/*
 * Checks the two lookup tables of the FFT at known entries and by formula over all their angles,
 * then how the setup ends when an allocation fails. The tables are global, so each test calls
 * ensure_tables before it reads them. The failure test runs the setup again on those same globals
 * and puts the old pointers back for the tests that follow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "analysis/fft.h"
#include "analysis_fixture.h"
#include "pc/memory.h"

namespace {

using namespace analysis_test;

struct TableEntry {
  int index;
  int value;
};

void PrintTo(const TableEntry& c, std::ostream* os) { *os << "entry " << c.index; }

class BitReversedEntries : public testing::TestWithParam<TableEntry> {};

// The index is reversed in eight bits and then doubled, since an entry gives the first element of
// an interleaved pair: 1 becomes 128 and is stored as 256, while 255 stays 255 and gives 510.
TEST_P(BitReversedEntries, HoldTheInterleavedSlotOfTheReversedIndex) {
  ensure_tables();
  EXPECT_EQ(analysis::BitReversed[GetParam().index], GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Fft, BitReversedEntries,
                         testing::Values(TableEntry{0, 0}, TableEntry{1, 256}, TableEntry{2, 128},
                                         TableEntry{3, 384}, TableEntry{4, 64}, TableEntry{5, 320},
                                         TableEntry{6, 192}, TableEntry{7, 448}, TableEntry{128, 2},
                                         TableEntry{255, 510}));

class SinTableEntries : public testing::TestWithParam<TableEntry> {};

// Slots 4 and 5 belong to k = 64, an angle of pi / 4, so both hold -23170. Slots 6 and 7 belong to
// k = 192, where the cosine is negative and its negated entry turns positive.
TEST_P(SinTableEntries, HoldNegatedSineAndCosineInBitReversedOrder) {
  ensure_tables();
  EXPECT_EQ(analysis::SinTable[GetParam().index], GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Fft, SinTableEntries,
                         testing::Values(TableEntry{0, 0}, TableEntry{1, -32768}, TableEntry{2, -32768},
                                         TableEntry{3, 0}, TableEntry{4, -23170}, TableEntry{5, -23170},
                                         TableEntry{6, -23170}, TableEntry{7, 23170}));

TEST(FftTables, BitReversedIsAPermutationOfTheEvenElements) {
  ensure_tables();
  EXPECT_EQ(analysis::Points, P);
  std::set<int> seen;
  for (int j = 0; j < P; ++j) {
    int r = analysis::BitReversed[j];
    ASSERT_EQ(r % 2, 0) << "j " << j;
    ASSERT_LT(r, N) << "j " << j;
    seen.insert(r);
    // Applied twice it gives back the slot.
    ASSERT_EQ(analysis::BitReversed[r / 2], 2 * j) << "j " << j;
  }
  // The set drops duplicates, so P distinct even values below N leave no element out.
  EXPECT_EQ(seen.size(), size_t(P));
}

TEST(FftTables, SinTableHoldsEveryAngleAtItsReversedSlot) {
  ensure_tables();
  for (int k = 0; k < P; ++k) {
    int p = analysis::BitReversed[k];
    double angle = two_pi * k / N;
    ASSERT_EQ(analysis::SinTable[p], std::floor(-32768.0 * std::sin(angle) + 0.5)) << "k " << k;
    ASSERT_EQ(analysis::SinTable[p + 1], std::floor(-32768.0 * std::cos(angle) + 0.5)) << "k " << k;
    ASSERT_LE(analysis::SinTable[p], 0) << "k " << k;
    // The largest entry comes at k = 255, where 32768 * cos(pi / 256) rounds to 32766, so the
    // positive side fits 16 bits.
    ASSERT_LE(analysis::SinTable[p + 1], 32766) << "k " << k;
  }
}

struct AllocationFailure {
  int failing;
  const char* line;
};

void PrintTo(const AllocationFailure& c, std::ostream* os) { *os << "allocation " << c.failing; }

class InitializeFftFailure : public testing::TestWithParam<AllocationFailure> {};

TEST_P(InitializeFftFailure, PrintsItsLineAndExitsWithStatusOne) {
  ensure_tables();
  uint16_t* bit_reversed = analysis::BitReversed;
  int16_t* sin_table = analysis::SinTable;

  pc::fail_allocation(GetParam().failing);
  Ending ending = run_until_exit([] { analysis::InitializeFFT(core::fftlen); });
  pc::fail_allocation(0);

  EXPECT_EQ(ending.status, 1);
  EXPECT_EQ(ending.text, GetParam().line);
  // When the second allocation fails, SinTable already points at a new block, which goes to keep
  // before the old pointer replaces it.
  if (analysis::SinTable != sin_table) keep(analysis::SinTable);
  analysis::BitReversed = bit_reversed;
  analysis::SinTable = sin_table;
}

// SinTable is allocated first, then BitReversed.
INSTANTIATE_TEST_SUITE_P(Fft, InitializeFftFailure,
                         testing::Values(AllocationFailure{1, "Error allocating memory for Sine table.\n"},
                                         AllocationFailure{2, "Error allocating memory for BitReversed.\n"}));

}  // namespace
