// The spectrum ranges' band tables.
#include "display/ranges.h"

#include "core/frame_steps.h"
#include "display_fixture.h"

namespace display_testing {
namespace {

// Selects a range by writing display::bar_range and calling change_bar_ranges, then reads the
// shared table display::band, where entry n holds the first and last index, both inclusive, that
// belong to bar n. The table keeps its contents until a valid range is chosen, so each test makes
// its own choice before reading.
class Ranges : public DisplayTest {
 protected:
  static void choose(int range) {
    display::bar_range = int16_t(range);
    display::change_bar_ranges();
  }
};

struct BandCheck {
  int range, bar;
  int16_t a, b;
};

class RangeBands : public Ranges, public testing::WithParamInterface<BandCheck> {};

TEST_P(RangeBands, GiveEachBarItsBand) {
  const BandCheck& c = GetParam();
  choose(c.range);
  EXPECT_EQ(display::band[c.bar].a, c.a) << "range " << c.range << " bar " << c.bar;
  EXPECT_EQ(display::band[c.bar].b, c.b) << "range " << c.range << " bar " << c.bar;
}

INSTANTIATE_TEST_SUITE_P(Tables, RangeBands,
                         testing::Values(BandCheck{1, 1, 1, 2}, BandCheck{1, 2, 3, 4},
                                         BandCheck{1, 11, 90, 136}, BandCheck{1, 12, 226, 270},
                                         BandCheck{1, 14, 404, 460}, BandCheck{3, 7, 17, 17},
                                         BandCheck{3, 14, 34, 34}, BandCheck{4, 7, 17, 23},
                                         BandCheck{4, 8, 24, 24}, BandCheck{4, 10, 29, 46},
                                         BandCheck{4, 13, 94, 139}, BandCheck{4, 14, 185, 278},
                                         BandCheck{5, 3, 7, 10}, BandCheck{5, 6, 26, 70},
                                         BandCheck{5, 7, 72, 119}, BandCheck{5, 8, 185, 278}));

// The bands join without gap or overlap: bar 1 takes 36 to 41, bar 2 starts at 42 and bar 14 ends
// at 119.
TEST_F(Ranges, RangeTwoIsFourteenEqualBandsOfSix) {
  choose(2);
  for (int n = 1; n <= 14; ++n) {
    EXPECT_EQ(display::band[n].a, 30 + 6 * n) << "bar " << n;
    EXPECT_EQ(display::band[n].b, 35 + 6 * n) << "bar " << n;
  }
}

// Bar n shares its band with bar 15 - n, so 1 pairs with 14 and 6 with 9.
TEST_F(Ranges, RangeFiveMirrorsBarsOneToSix) {
  choose(5);
  for (int n = 1; n <= 6; ++n) {
    EXPECT_EQ(display::band[n].a, display::band[15 - n].a) << "bars " << n << " and " << 15 - n;
    EXPECT_EQ(display::band[n].b, display::band[15 - n].b) << "bars " << n << " and " << 15 - n;
  }
  // The middle pair is the exception: bar 7 has 72 to 119 and bar 8 has 185 to 278.
  EXPECT_NE(display::band[7].a, display::band[8].a);
}

TEST_F(Ranges, RangesThreeAndFourShareTheirFirstSixSingleIndices) {
  // A band of one index has equal ends, so both a and b are compared with the same number.
  const int16_t singles[] = {2, 4, 7, 9, 12, 14};
  for (int range : {3, 4}) {
    choose(range);
    for (int n = 1; n <= 6; ++n) {
      EXPECT_EQ(display::band[n].a, singles[n - 1]) << "range " << range << " bar " << n;
      EXPECT_EQ(display::band[n].b, singles[n - 1]) << "range " << range << " bar " << n;
    }
  }
}

TEST_F(Ranges, RangeOneIsTheThreeBandTableExceptItsFirstTwoBars) {
  choose(1);
  // Bars 1 and 2 are left out because range 1 has its own bands for them, 1 to 2 and 3 to 4.
  for (int n = 3; n <= 14; ++n) {
    EXPECT_EQ(display::band[n].a, core::three_band_pairs[n].a) << "bar " << n;
    EXPECT_EQ(display::band[n].b, core::three_band_pairs[n].b) << "bar " << n;
  }
}

TEST_F(Ranges, EveryIndexStaysWithinTheDisplayValues) {
  for (int range = 1; range <= 5; ++range) {
    choose(range);
    for (int n = 1; n <= 14; ++n) {
      EXPECT_GE(display::band[n].a, 1);
      EXPECT_LE(display::band[n].b, 460);
      // A first index above the last would make an empty band, so the order is checked along with
      // the limits 1 and 460.
      EXPECT_LE(display::band[n].a, display::band[n].b) << "range " << range << " bar " << n;
    }
  }
}

TEST_F(Ranges, OtherValuesLeaveTheTableAsItWas) {
  for (int16_t other : {0, 6, 7, -1, 32767}) {
    // Range 2 comes first to put known contents in the table; an unknown value must then change
    // none of them.
    choose(2);
    choose(other);
    for (int n = 1; n <= 14; ++n) EXPECT_EQ(display::band[n].a, 30 + 6 * n) << "bar_range " << other;
    // The odd value is neither clamped nor replaced, so code reading bar_range can still meet it.
    EXPECT_EQ(display::bar_range, other);
  }
}

}  // namespace
}  // namespace display_testing
