/*
 * Checks when the background colour flashes grey and when it returns. Each test sets the rule
 * flags and bar rows, calls core::background_flash once per simulated frame and reads colour
 * register 0. The flash carries over from one call to the next, so the order of calls matters.
 */
#include <gtest/gtest.h>

#include "core/frame_steps.h"
#include "core/state.h"
#include "pc/screen.h"

namespace {

class Flash : public testing::Test {
 protected:
  void SetUp() override {
    core::bass_flash = core::treble_flash = core::clipping = 0;
    core::blinkflag = 0;
    for (int n = 1; n <= 14; ++n) core::stolpe[n] = 450;
    // A dark blue that grey() cannot mistake for a flash, and whose 10 shows later that the old
    // colour came back.
    pc::screen().registers[0] = {0, 0, 10};
  }
  static bool grey() {
    const pc::Rgb6 c = pc::screen().registers[0];
    return c.r == 40 && c.g == 40 && c.b == 40;
  }
};

struct Threshold {
  int16_t* rule;
  int bar;
  int16_t value;
  bool fires;
};

// The limits are strict: the outermost bar fires below 110 and its neighbour below 150. The last
// two rows show that each rule ignores the other end of the display.
TEST_F(Flash, BassAndTrebleThresholds) {
  const Threshold cases[] = {
      {&core::bass_flash, 1, 109, true},    {&core::bass_flash, 1, 110, false},
      {&core::bass_flash, 2, 149, true},    {&core::bass_flash, 2, 150, false},
      {&core::treble_flash, 14, 109, true}, {&core::treble_flash, 14, 110, false},
      {&core::treble_flash, 13, 149, true}, {&core::treble_flash, 13, 150, false},
      {&core::bass_flash, 14, 50, false},   {&core::treble_flash, 1, 50, false},
  };
  for (const Threshold& c : cases) {
    // Run by hand for each case, since a flash left from the case before would spoil the next.
    SetUp();
    *c.rule = 1;
    core::stolpe[c.bar] = c.value;
    core::background_flash(false);
    EXPECT_EQ(grey(), c.fires) << "bar " << c.bar << " at " << c.value;
    EXPECT_EQ(core::blinkflag != 0, c.fires);
  }
}

TEST_F(Flash, ClippingBlinksForOneFrameThenReturns) {
  core::clipping = 1;
  core::background_flash(true);
  EXPECT_TRUE(grey());
  core::background_flash(true);  // the mark is still set, but this frame only restores
  EXPECT_FALSE(grey());
  EXPECT_EQ(pc::screen().registers[0].b, 10);
  core::background_flash(true);
  EXPECT_TRUE(grey()) << "a lasting condition blinks every other frame";
  core::background_flash(false);
  // The first quiet frame restores the colour; the second shows that no new flash follows.
  core::background_flash(false);
  EXPECT_FALSE(grey());
}

TEST_F(Flash, OnlyTheFirstRuleWhoseFlagIsOnIsLookedAt) {
  core::bass_flash = 1;
  core::clipping = 1;
  core::background_flash(true);
  EXPECT_FALSE(grey()) << "bass rule is looked at, the clipped block is not";
}

TEST_F(Flash, NoRuleNoFlash) {
  core::stolpe[1] = 0;
  core::background_flash(true);
  EXPECT_FALSE(grey());
}

}  // namespace
