// The MIXER sliders held with the left button: steps, limits, knob, mixer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/scales.h"
#include "core/state.h"
#include "mouse/mouse.h"
#include "pc/screen.h"
#include "pc/soundkit.h"
#include "settings/settings_record.h"
#include "ui/keyboard.h"
#include "ui/menu_bar.h"
#include "ui/menu_commands.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

// The drag tests start with the menu bar drawn, set a slider's variable directly, script a press
// and a release, and let mus_meny run the drag. Afterwards the variable, the knob's pixels and,
// for the mixer sliders, the logged "mixer set" lines have to agree.
class Sliders : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    show_menu(true);
  }
  // Press at (x, y) and hold for `hold_ms`, the pointer staying put.
  void hold(int x, int y, int hold_ms) {
    // Press and release are both scripted beforehand, since the whole drag runs inside the one
    // mus_meny call below.
    m.down(0, x, y);
    m.up(0, x, y, hold_ms);
    ASSERT_TRUE(mouse.Pressed(0));
    ui::mus_meny();
  }
  // The knob: black rim, dark grey face, at (x, y).
  bool knob_at(int x, int y) const {
    // Row y + 3 cuts through the knob, which is seven pixels wide: rim at x, face at x + 3, rim at
    // x + 6.
    return pixel(x, y + 3) == 0 && pixel(x + 3, y + 3) == 8 && pixel(x + 6, y + 3) == 0;
  }
};

TEST_F(Sliders, MicHeldLeftStepsDownByFiveToZeroAndStays) {
  core::micvol = 50;
  hold(380, 50, 2000);
  EXPECT_EQ(core::micvol, 0);
  // A volume knob's left edge lies at 393 + 0.4 * value: 393 for 0, 413 for 50, 433 for 100.
  EXPECT_TRUE(knob_at(393, 49));
  EXPECT_EQ(cMVGetMixerFunction(64, 5), 0);
  std::vector<std::string> sets = mixer_sets();
  ASSERT_GE(sets.size(), 10u);
  // Ten steps lead from 50 to 0, so entry 0 is 45 and entry 9 is 0.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(sets[i], "mixer set 64 5 " + std::to_string(45 - 5 * i));
  for (size_t i = 10; i < sets.size(); ++i) EXPECT_EQ(sets[i], "mixer set 64 5 0") << "held at the limit";
}

TEST_F(Sliders, AuxUpSetsBothChannelsAndStopsAtOneHundred) {
  core::auxvol = 80;
  hold(450, 70, 1000);
  EXPECT_EQ(core::auxvol, 100);
  EXPECT_TRUE(knob_at(433, 69));
  EXPECT_EQ(cMVGetMixerFunction(64, 3), 100);
  EXPECT_EQ(cMVGetMixerFunction(64, 10), 100);
  std::vector<std::string> sets = mixer_sets();
  ASSERT_GE(sets.size(), 2u);
  // The first step goes from 80 to 85 and writes 3 before 10.
  EXPECT_EQ(sets[0], "mixer set 64 3 85");
  EXPECT_EQ(sets[1], "mixer set 64 10 85");
}

TEST_F(Sliders, HeldSliderStopsWhenTheKnobPassesThePointer) {
  core::micvol = 0;
  // The hold far outlasts the 13 steps from 0 to 65, so it is the pointer's place that ends the
  // drag, not the release or the limit of 100.
  hold(420, 50, 5000);
  EXPECT_EQ(core::micvol, 65) << "the knob's right part is past x 420";
  EXPECT_TRUE(knob_at(393 + 26, 49));
  EXPECT_EQ(pixel(400, 52), 15) << "track restored behind the knob";
}

TEST_F(Sliders, ReleasingTheButtonStopsTheDrag) {
  core::micvol = 50;
  hold(380, 50, 120);  // released after two or three steps
  // Three steps of five give 35, the lowest value accepted; the upper bound demands at least one
  // step.
  EXPECT_GE(core::micvol, 35);
  EXPECT_LT(core::micvol, 50);
}

// A press point and the state it must lead to. The step runs against the screen: knob_x is 436 - 2
// * ys, so step 1 sits at the right end (434) and step 21 at the left (394).
struct ScaleEnd {
  int x;
  int ys, shown, knob_x;
};

TEST_F(Sliders, ScaleRunsToItsEnds) {
  const ScaleEnd ends[] = {{451, 1, 100, 434}, {376, 21, 0, 394}};
  for (const ScaleEnd& end : ends) {
    SCOPED_TRACE(end.x);
    // Step 11 is the middle, ten steps from either end, and is set anew so the second case doesn't
    // start from the first one's result.
    analysis::ys = 11;
    hold(end.x, 30, 3000);
    EXPECT_EQ(analysis::ys, end.ys);
    EXPECT_EQ(105 - 5 * analysis::ys, end.shown);
    EXPECT_TRUE(knob_at(end.knob_x, 28));
    EXPECT_FALSE(any_pixel(427, 19, 451, 26, 8)) << "value box holds no knob";
  }
}

TEST_F(Sliders, AClickOnTheKnobItselfDoesNothing) {
  core::micvol = 50;
  m.click(0, 415, 50);  // knob 413 .. 419; boxes end at 412 and start at 419
  ASSERT_TRUE(mouse.Pressed(0));
  ui::mus_meny();
  EXPECT_EQ(core::micvol, 50);
  // An unchanged value could also come from a step away and back; an empty log rules that out.
  EXPECT_TRUE(mixer_sets().empty());
}

class ScaleFollowsTheStep : public Sliders {
 protected:
  // The Scale slider and its value box as drawn now.
  std::vector<int> drawn() const {
    std::vector<int> pixels;
    for (int y = 17; y <= 36; ++y)
      for (int x = 375; x <= 451; ++x) pixels.push_back(pixel(x, y));
    return pixels;
  }
  // What a fresh drawing of the menu bar shows for the step in use.
  std::vector<int> fresh() {
    ui::init_meny();  // hidden
    ui::init_meny();  // shown again, drawn from its bitmaps
    return drawn();
  }
  void expect_as_drawn_afresh() {
    // Taken before fresh() is called, because that redraws the very pixels being compared.
    const std::vector<int> now = drawn();
    EXPECT_EQ(now, fresh()) << "the slider differs from a fresh drawing at step " << analysis::ys;
  }
  void keys(int code, int count) {
    for (int i = 0; i < count; ++i) {
      // One key press is the pair 0 and code, and a single process_input call has to take both.
      m.type_keys({0, code});
      ASSERT_EQ(ui::process_input(), 1);
    }
  }
};

TEST_F(ScaleFollowsTheStep, KeysMoveTheKnobAndValue) {
  analysis::ys = 1;
  // The step was set behind the menu's back, so the slider is redrawn before the keys move it.
  ui::redraw_menu_buttons();
  keys(336, 8);  // Down
  EXPECT_EQ(analysis::ys, 9);
  EXPECT_TRUE(knob_at(418, 28));
  EXPECT_FALSE(knob_at(434, 28)) << "no knob left at the old step";
  expect_as_drawn_afresh();
  keys(328, 3);  // Up
  EXPECT_EQ(analysis::ys, 6);
  expect_as_drawn_afresh();
  // Five presses reach step 1 and five more are spare; process_input must still return 1 for
  // those.
  keys(328, 10);  // Up at step 1 changes nothing
  EXPECT_EQ(analysis::ys, 1);
  expect_as_drawn_afresh();
}

TEST_F(ScaleFollowsTheStep, AClickRightOfTheKnobAfterKeysMakesItMoreSensitive) {
  analysis::ys = 1;
  ui::redraw_menu_buttons();
  keys(336, 8);
  m.down(0, 426, 27);
  m.up(0, 426, 27, 20);  // one step
  ASSERT_TRUE(mouse.Pressed(0));
  ui::mus_meny();
  EXPECT_EQ(analysis::ys, 8) << "right of the knob at 418: the step goes down";
  expect_as_drawn_afresh();
}

TEST_F(ScaleFollowsTheStep, DragAndLoadAfterKeysLeaveOneKnob) {
  analysis::ys = 4;
  ui::redraw_menu_buttons();
  keys(336, 5);
  hold(380, 30, 150);  // left of the knob: a few steps down
  EXPECT_GT(analysis::ys, 9);
  expect_as_drawn_afresh();
  settings::fscale = 3;
  // Moves the step well away from 3, so only Load can bring it there.
  keys(336, 2);
  left_click(280, 25);  // Load
  EXPECT_EQ(analysis::ys, 3);
  EXPECT_TRUE(knob_at(430, 28));
  expect_as_drawn_afresh();
}

TEST_F(ScaleFollowsTheStep, KeysDrawNothingWhileTheBarIsHiddenOrTheHelpIsUp) {
  for (int help = 0; help < 2; ++help) {
    SCOPED_TRACE(help);
    analysis::ys = 1;
    ui::redraw_menu_buttons();
    const std::vector<int> before = drawn();
    if (help) {
      ui::help_on_off = 1;
    } else {
      // The flag alone is cleared: the bar's pixels stay on the screen, where a stray drawing
      // would show up against `before`.
      ui::meny_on_off = 0;
    }
    keys(336, 3);
    EXPECT_EQ(analysis::ys, 4);
    EXPECT_EQ(drawn(), before);
    ui::help_on_off = 0;
    ui::meny_on_off = 1;
  }
}

}  // namespace
}  // namespace ui_test
