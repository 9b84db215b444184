// The Voice Analyzer columns in display memory.
#include "display/voice.h"

#include <algorithm>

#include "analysis/buffers.h"
#include "core/state.h"
#include "display_fixture.h"
#include "pc/graphics.h"

namespace display_testing {
namespace {

// Draws single columns straight into display memory and reads the pixels back. Index k belongs to
// screen column k + 1, and analysis::lasty[k] remembers the top row drawn there, so a new value
// touches just the rows between the old top and the new one. SetUp puts these tops on the base row
// 450 and fills the screen with colour 5, which makes both cleared rows (0) and untouched ones (5)
// visible.
class VoiceColumns : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    set_mode(voice);
    // A nonzero value makes draw_voice_column ignore the value it is given, so it must be off for
    // ordinary drawing.
    core::nullstill = 0;
    std::fill(std::begin(analysis::lasty), std::end(analysis::lasty), int16_t(450));
    // Neighbours in other colours, to see that only the column's bit changes.
    setfillstyle(SOLID_FILL, 5);
    bar(0, 0, 639, 479);
  }
  // Column x holds colour 15 from `top` to the base line.
  static bool line_from(int x, int top) { return all_of(x, top, x, 450, 15); }
};

TEST_F(VoiceColumns, DrawsFromTheValueToTheBaseLine) {
  display::draw_voice_column(99, 200);  // screen column 100
  EXPECT_TRUE(line_from(100, 200));
  EXPECT_EQ(at(100, 199), 5);
  EXPECT_EQ(at(100, 451), 5);
  EXPECT_TRUE(all_of(99, 0, 99, 479, 5));
  EXPECT_TRUE(all_of(101, 0, 101, 479, 5));
  EXPECT_EQ(analysis::lasty[99], 200);
}

TEST_F(VoiceColumns, FallingClearsOnlyTheRowsLeft) {
  display::draw_voice_column(99, 200);
  display::draw_voice_column(99, 300);
  // The 100 rows given up turn to colour 0, not back to the fill colour, while row 199 above them
  // keeps 5.
  EXPECT_TRUE(all_of(100, 200, 100, 299, 0));
  EXPECT_TRUE(line_from(100, 300));
  EXPECT_EQ(at(100, 199), 5);
  display::draw_voice_column(99, 200);
  EXPECT_TRUE(line_from(100, 200));
  EXPECT_TRUE(all_of(101, 0, 101, 479, 5));
}

TEST_F(VoiceColumns, SteadyValueSetsItsTopPixelAgain) {
  display::draw_voice_column(9, 300);  // column 10
  // Two pixels of the finished line are spoilt by hand to show which rows an unchanged value
  // writes again.
  pc::screen().pixels[300][10] = 5;
  pc::screen().pixels[350][10] = 5;
  display::draw_voice_column(9, 300);
  EXPECT_EQ(at(10, 300), 15);
  EXPECT_EQ(at(10, 350), 5) << "only the top row is written";
}

TEST_F(VoiceColumns, NullstillFrameStartsEveryColumnAtTheBase) {
  display::draw_voice_column(9, 300);
  core::nullstill = 1;
  display::draw_voice_column(9, 120);
  // The remembered top goes to the base instead of 120, so the next ordinary frame grows the line
  // from there.
  EXPECT_EQ(analysis::lasty[9], 450);
  EXPECT_TRUE(all_of(10, 300, 10, 449, 0));
  EXPECT_EQ(at(10, 450), 15);
  EXPECT_EQ(at(10, 299), 5) << "the value itself is not drawn";
}

TEST_F(VoiceColumns, EveryByteBitMatchesItsColumn) {
  // The indices pass through all eight bit positions of a byte. Tops run from 100 to 399 and
  // differ between neighbours, so a wrong bit shows: index 99 must end at row 199 in column 100.
  for (int k = 1; k <= 638; ++k) display::draw_voice_column(int16_t(k), int16_t(100 + k % 300));
  for (int x = 2; x <= 639; ++x) {
    ASSERT_EQ(at(x, 100 + (x - 1) % 300), 15) << "column " << x;
    ASSERT_EQ(at(x, 100 + (x - 1) % 300 - 1), 5) << "column " << x;
  }
}

TEST_F(VoiceColumns, ScreenColumnsZeroAndOneAreNeverDrawn) {
  display::draw_voice_column(0, 100);
  display::draw_voice_column(-1, 100);
  // Index 639 would be screen column 640, one past the right edge. The smallest index that draws
  // is 1, which is column 2.
  display::draw_voice_column(639, 100);
  for (int k = 1; k <= 638; ++k) display::draw_voice_column(int16_t(k), 100);
  EXPECT_TRUE(all_of(0, 0, 1, 479, 5));
  EXPECT_EQ(analysis::lasty[0], 450);
}

}  // namespace
}  // namespace display_testing
