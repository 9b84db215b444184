// Single-key commands: colours, sensitivity, ranges, help, the pause.
#include "ui/keyboard.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "analysis/scales.h"
#include "core/state.h"
#include "display/colors.h"
#include "display/ranges.h"
#include "pc/screen.h"
#include "pc/vga.h"
#include "ui/key_input.h"
#include "ui/menu_bar.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

using Keyboard = UiTest;

// Feeds scripted keys to ui::process_input() and checks the globals, palette registers and pixels
// they change. A call handles one key and returns 1 to go on or 0 to end the program; the pause is
// the exception, as a single call then reads keys until Space or Escape. Tests that queue several
// ordinary keys therefore call it once per key.
struct ColourKey {
  char bar, peak;
  int r, g, b;
};

TEST_F(Keyboard, LetterRowsSetBarAndPeakRegistersInEitherCase) {
  const ColourKey table[] = {
      {'a', 'q', 60, 60, 60}, {'s', 'w', 0, 60, 0},   {'d', 'e', 0, 60, 60},
      {'f', 'r', 60, 0, 0},   {'g', 't', 50, 30, 50}, {'h', 'y', 40, 60, 50},
      {'j', 'u', 30, 30, 60}, {'k', 'i', 60, 60, 0},  {'l', 'o', 60, 0, 60},
  };
  for (const ColourKey& c : table) {
    for (int upper = 0; upper < 2; ++upper) {
      SCOPED_TRACE(std::string(1, c.bar) + (upper ? " upper" : " lower"));
      // Cleared before each pass, so that colours left by the lower-case keys cannot pass for the
      // work of the upper-case ones.
      pc::screen().registers[2] = {};
      pc::screen().registers[3] = {};
      // Taking 32 from a lower-case ASCII letter gives its capital: 'a' is 97 and 'A' is 65.
      m.type_keys({upper ? c.bar - 32 : c.bar, upper ? c.peak - 32 : c.peak});
      EXPECT_EQ(ui::process_input(), 1);
      EXPECT_EQ(ui::process_input(), 1);
      for (int reg : {2, 3}) {
        const pc::Rgb6 rgb = pc::screen().registers[reg];
        EXPECT_EQ(rgb.r, c.r);
        EXPECT_EQ(rgb.g, c.g);
        EXPECT_EQ(rgb.b, c.b);
      }
    }
  }
  EXPECT_EQ(display::stolpe_farge, 0);  // the choices stay as they were
  EXPECT_EQ(display::peek_farge, 0);
}

struct SensitivityCase {
  int start, key, end;
};

// Up lowers ys and Down raises it. A start of 21 lies above the keys' range, and Down brings it
// back to 20.
TEST_F(Keyboard, UpAndDownStepSensitivityWithinOneToTwenty) {
  const SensitivityCase table[] = {
      {5, ui::key_up, 4},     {5, ui::key_down, 6},   {1, ui::key_up, 1},
      {20, ui::key_down, 20}, {21, ui::key_down, 20},
  };
  for (const SensitivityCase& c : table) {
    SCOPED_TRACE(c.start);
    analysis::ys = int16_t(c.start);
    // A filler value, so that a table left untouched shows up even where ys itself does not
    // change, as with Up at 1.
    for (uint16_t& v : analysis::yscale) v = 0xBEEF;
    m.type(c.key);
    EXPECT_EQ(ui::process_input(), 1);
    EXPECT_EQ(analysis::ys, c.end);
    std::vector<uint16_t> after(std::begin(analysis::yscale), std::end(analysis::yscale));
    // Builds the reference table from the same ys; the copy must be taken before this overwrites
    // it.
    analysis::setup_linscales();
    EXPECT_EQ(after, std::vector<uint16_t>(std::begin(analysis::yscale), std::end(analysis::yscale)))
        << "scales recomputed";
  }
}

// The range is stored in all six cases, even where nothing is redrawn. Key 5 redraws in center
// mode but not in inverse, while key 4 does redraw in inverse.
TEST_F(Keyboard, RangeKeysRedrawLabelsExceptKeyFiveInInverse) {
  struct Case {
    int mode, key;
    bool redrawn;
  } table[] = {{normal, '3', true}, {inverse, '4', true},    {inverse, '5', false},
               {center, '5', true}, {raw_sinus, '2', false}, {grid, '2', false}};
  for (const Case& c : table) {
    SCOPED_TRACE(c.key);
    set_mode(c.mode);
    core::nullstill = 0;  // the bar labels set it when they clear the graph
    m.type(c.key);
    EXPECT_EQ(ui::process_input(), 1);
    EXPECT_EQ(display::bar_range, c.key - '0');
    EXPECT_EQ(core::nullstill != 0, c.redrawn);
  }
}

TEST_F(Keyboard, EscapeEndsAndOtherKeysKeepRunning) {
  m.type_keys({'Z', ui::key_escape});
  EXPECT_EQ(ui::process_input(), 1);
  EXPECT_EQ(ui::process_input(), 0);
}

// The first call takes all five keys: Space starts the pause and the second Space ends it. Outside
// the pause '3' would set the range to 3 and Up would lower ys to 4.
TEST_F(Keyboard, PauseSwallowsKeysUntilSpaceOrEscape) {
  m.type_keys({' ', 'A', '3', ui::key_up, ' '});
  EXPECT_EQ(ui::process_input(), 1);
  EXPECT_TRUE(m.idle());
  EXPECT_EQ(display::bar_range, 1) << "keys in the pause do nothing";
  EXPECT_EQ(analysis::ys, 5);

  m.type_keys({' ', 'x', ui::key_escape});
  EXPECT_EQ(ui::process_input(), 0) << "Escape in the pause ends the program";
}

TEST_F(Keyboard, EachCallSetsTheWriteMaskToAllPlanes) {
  // Selects the VGA sequencer's map mask (index 2) and leaves just plane 0 writable; 0x0F
  // afterwards means all four planes.
  outportb(0x3C4, 2);
  outportb(0x3C5, 0x01);
  m.type('Z');
  ui::process_input();
  EXPECT_EQ(pc::vga::map_mask(), 0x0F);
}

TEST_F(Keyboard, F1WithTheMenuHiddenShowsHelpInTheTopRows) {
  show_menu(false);
  // A coloured row far below the panel, to show that the whole screen is cleared and not just the
  // top rows.
  for (int x = 0; x < 640; ++x) pc::screen().pixels[300][x] = 5;
  m.type(ui::key_f1);
  EXPECT_EQ(ui::process_input(), 1);
  EXPECT_EQ(ui::help_on_off, 1);
  EXPECT_EQ(ui::meny_on_off, 1);
  EXPECT_EQ(core::nullstill, 1);
  EXPECT_EQ(pixel(320, 40), 7) << "panel";
  EXPECT_FALSE(any_pixel(0, 300, 639, 300, 5)) << "screen cleared";

  m.type(ui::key_f1);  // again while up: cleared and drawn again
  EXPECT_EQ(ui::process_input(), 1);
  EXPECT_EQ(ui::help_on_off, 1);
  EXPECT_EQ(pixel(320, 40), 7);
}

}  // namespace
}  // namespace ui_test
