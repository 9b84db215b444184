// The spectrum cursor: its column, the readout and the stepping by keys and drags.
#include "ui/cursor.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "analysis/buffers.h"
#include "analysis/fft.h"
#include "core/state.h"
#include "mouse/mouse.h"
#include "pc/mousedrv.h"
#include "ui/key_input.h"
#include "ui/keyboard.h"
#include "ui/menu_bar.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

// Each test starts in voice mode with the menu shown, on top of what UiTest sets up.
class Cursor : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    set_mode(voice);
    show_menu(true);
  }
  // Puts a complex value where the readout looks for this bin: BitReversed gives the index of the
  // real part, and the imaginary part follows it. Call it before highlight, which works out amp,
  // db and phase.
  static void set_bin(int bin, int re, int im) {
    analysis::fftdata[analysis::BitReversed[bin]] = int16_t(re);
    analysis::fftdata[analysis::BitReversed[bin] + 1] = int16_t(im);
  }
};

TEST_F(Cursor, ColumnOfABin) {
  const std::pair<int, int> table[] = {{0, 1}, {1, 4}, {2, 6}, {255, 638}};
  for (auto [bin, column] : table) {
    SCOPED_TRACE(bin);
    // cursor_column is one less than the screen column of the line, while global_x holds the
    // screen column itself.
    EXPECT_EQ(ui::cursor_column(int16_t(bin)) + 1, column);
    ui::highlight(int16_t(bin));
    EXPECT_EQ(ui::global_x, column);
  }
}

TEST_F(Cursor, ReadoutOfBin23) {
  // The parts are as 3 to 4, so the phase is atan(4 / 3) = 53.13 degrees. The frequency is 23 *
  // 43.066 = 990.53 Hz, and 20 * log10(0.99525) gives the -0.0414 db.
  set_bin(23, 19661, 26214);
  ui::highlight(23);
  EXPECT_NEAR(ui::amp, 0.99525, 5e-6);
  EXPECT_NEAR(ui::db, -0.041388, 5e-7);
  EXPECT_NEAR(ui::phase, 53.13, 5e-3);
  const std::array<std::string, 4> expected = {" Freq:  990.53 Hz ", "  Amp: 0.99525   ",
                                               "       -0.041388 db ", "Phase:   53.13 deg. "};
  EXPECT_EQ(ui::readout_texts(23), expected);
}

TEST_F(Cursor, BinZeroReadsSilenceWhateverItHolds) {
  // The large value must not reach the readout: bin 0 shows amplitude 0 and -100 db.
  set_bin(0, 20000, 0);
  ui::highlight(0);
  const std::array<std::string, 4> expected = {" Freq:       0 Hz ", "  Amp:       0   ",
                                               "          -100 db ", "Phase:       0 deg. "};
  EXPECT_EQ(ui::readout_texts(0), expected);
}

TEST_F(Cursor, PhaseQuadrants) {
  struct Case {
    int re, im;
    double degrees;
  } table[] = {{0, 1000, 90}, {-1000, 0, 180}, {1000, 0, 0}, {0, -1000, -90}};
  for (const Case& c : table) {
    set_bin(10, c.re, c.im);
    ui::highlight(10);
    EXPECT_DOUBLE_EQ(ui::phase, c.degrees);
  }
}

TEST_F(Cursor, LineAboveTheTraceIsGreyAndRemovedAgain) {
  const int m = ui::cursor_column(40);
  // Places the trace at row 300 of this column, so row 200 lies above it and row 400 below. The
  // line is grey (7) above and white (15) below, and taking it away blackens the upper part but
  // leaves the lower one white.
  analysis::lasty[m] = 300;
  ui::highlight(40);
  EXPECT_EQ(pixel(m + 1, 200), 7);
  EXPECT_EQ(pixel(m + 1, 400), 15);
  ui::dehighlight(40);
  EXPECT_EQ(pixel(m + 1, 200), 0);
  EXPECT_EQ(pixel(m + 1, 400), 15);
}

// One case: the test's name, the keys pressed after entering the cursor mode, and the bin the
// cursor must end on.
struct Steps {
  const char* name;
  std::vector<int> keys;
  int bin;
};

class CursorKeys : public Cursor, public testing::WithParamInterface<Steps> {};

TEST_P(CursorKeys, StepsWithinTheBins) {
  // Space enters the cursor mode. The whole script is queued before process_input runs, and the
  // closing Escape makes it return.
  m.type(' ');
  for (int key : GetParam().keys) m.type(key);
  m.type(ui::key_escape);
  EXPECT_EQ(ui::process_input(), 0) << "Escape in the cursor mode ends the program";
  EXPECT_EQ(ui::cursor_bin, GetParam().bin);
}

std::vector<int> repeat(int key, int n, std::vector<int> then = {}) {
  std::vector<int> keys(n, key);
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

// Ctrl-Right moves ten bins, so 25 presses reach 250 and one more stops at 255 instead of 260.
// Likewise Ctrl-Left from 5 stops at 0.
const Steps steps[] = {
    {"RightOnce", {ui::key_right}, 1},
    {"LeftAtZero", {ui::key_left}, 0},
    {"CtrlRightFrom250", repeat(ui::key_ctrl_right, 25, {ui::key_ctrl_right}), 255},
    {"RightAt255", repeat(ui::key_ctrl_right, 26, {ui::key_right}), 255},
    {"CtrlLeftFrom5", repeat(ui::key_right, 5, {ui::key_ctrl_left}), 0},
    {"OtherKeysNothing", {'A', ui::key_up, ui::key_right}, 1},
};
// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Keys, CursorKeys, testing::ValuesIn(steps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cursor, SpaceEndsTheCursorModeClearingReadoutAndPrompt) {
  m.type_keys({' ', ui::key_right, ' '});
  // Returns 1 because the second Space leaves just the cursor mode, where Escape would have
  // returned 0.
  EXPECT_EQ(ui::process_input(), 1);
  EXPECT_FALSE(any_pixel(3, 82, 637, 93, 9)) << "readout cleared";
  EXPECT_FALSE(any_pixel(0, 470, 639, 479, 4)) << "prompt cleared";
  // Column 4 belongs to bin 1, where the Right key had put the line.
  EXPECT_EQ(pixel(4, 200), 0) << "cursor line removed";
  EXPECT_LE(pc::mousedrv::pointer_y(), 80);
}

TEST_F(Cursor, RightAfterEntryReadsTheFirstBin) {
  m.type_keys({' ', ui::key_right, ui::key_escape});
  ui::process_input();
  EXPECT_EQ(ui::global_x, 4);
  EXPECT_EQ(ui::readout_texts(1)[0], " Freq:  43.066 Hz ");
}

TEST_F(Cursor, HeldPressRightOfTheLineRunsToThePointer) {
  m.type(' ');
  // The times count from now, which stands still until process_input waits, so the button is held
  // from 1 to 500 ms and Escape comes after its release.
  m.down(0, 300, 300, 1);
  m.up(0, 300, 300, 500);
  m.type(ui::key_escape, 600);
  ui::process_input();
  // The run right passes the pointer; the test left of the line that follows
  // on the same position steps back once, so the line ends beside the pointer.
  EXPECT_LE(ui::global_x, 300);
  // The next bin's line would lie beyond the pointer, so the cursor is less than one bin short of
  // it.
  EXPECT_GT(ui::cursor_column(int16_t(ui::cursor_bin + 1)) + 1, 300);
  // Bins are about 2.5 columns apart, so column 300 is near bin 120; this shows that the line
  // really ran from bin 0.
  EXPECT_GT(ui::cursor_bin, 100);
}

TEST_F(Cursor, PressLeftOfTheLineRunsLeft) {
  m.type(' ');
  // 26 steps of ten bring the cursor to bin 255 within the first milliseconds, well before the
  // press at 100 ms.
  for (int i = 0; i < 26; ++i) m.type(ui::key_ctrl_right);
  m.down(0, 100, 300, 100);
  m.up(0, 100, 300, 500);
  m.type(ui::key_escape, 600);
  ui::process_input();
  EXPECT_LT(ui::cursor_bin, 255);
  // With a margin of three columns, this bin lies left of the pointer and the next one does not,
  // so the run ended at the first bin past it.
  EXPECT_LT(ui::global_x - 3, 100);
  EXPECT_GE(ui::cursor_column(int16_t(ui::cursor_bin + 1)) + 1 - 3, 100) << "stops near the pointer";
}

}  // namespace
}  // namespace ui_test
