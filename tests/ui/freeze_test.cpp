// The frozen display: ways out, the Voice Analyzer cursor and the 3D grid panel.
#include "ui/freeze.h"

#include <gtest/gtest.h>

#include "analysis/buffers.h"
#include "core/state.h"
#include "display/colors.h"
#include "display/grid3d.h"
#include "machine/machine.h"
#include "mouse/mouse.h"
#include "pc/mousedrv.h"
#include "pc/screen.h"
#include "ui/cursor.h"
#include "ui/grid_panel.h"
#include "ui/key_input.h"
#include "ui/menu_bar.h"
#include "ui/menu_commands.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

// Checks the frozen display by scripting the input that ends it before starting it:
// ui::frys_graf(), or the button click that starts the freeze, returns once the freeze is over, so
// nothing can be typed in between. FreezeWayOut runs pairs of mode and way out, while GridPanel
// adds grid mode and works the panel's buttons and depth slider. The settings checked afterwards
// are globals of the program, so a test sets the ones it depends on first.
class Freeze : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    show_menu(true);
  }
  // The Freeze Display button, with what follows already scripted.
  int freeze() { return left_click(200, 70); }
};

// When by_key is false, key is not read and the way out is a second click on the Freeze button.
struct WayOut {
  const char* name;
  int mode;
  bool by_key;
  int key;
};

class FreezeWayOut : public Freeze, public testing::WithParamInterface<WayOut> {};

TEST_P(FreezeWayOut, OnlyUnfreezesAndRestoresTheBar) {
  const WayOut& w = GetParam();
  set_mode(w.mode);
  // Shown again because SetUp drew the bar before the tested mode was set.
  show_menu(true);
  if (w.by_key)
    m.type(w.key, 5);
  else {
    // Same spot as the click that starts the freeze; the later time makes it the click that ends
    // it.
    m.down(0, 200, 70, 5);
    m.up(0, 200, 70, 5);
  }
  EXPECT_EQ(freeze(), 1);
  EXPECT_TRUE(m.idle());
  // The freeze has to end through the scripted input, not because the simulated PC asked for a
  // quit.
  EXPECT_FALSE(machine::quit_requested());
  EXPECT_EQ(core::avslutt, 0) << "the program keeps running";
  EXPECT_EQ(ui::meny_on_off, 1);
  EXPECT_EQ(mode(), w.mode);
  EXPECT_FALSE(any_pixel(134, 73, 250, 73, 9)) << "Freeze Display label back";
  EXPECT_FALSE(any_pixel(0, 470, 639, 479, 9)) << "no instruction left behind";
  EXPECT_FALSE(any_pixel(3, 82, 637, 93, 9)) << "no readout left behind";
  EXPECT_EQ(display::grid_filled, 0);
}

const WayOut ways_out[] = {
    {"VoiceEscape", voice, true, ui::key_escape},
    {"VoiceSpace", voice, true, ' '},
    {"VoiceUnfreeze", voice, false, 0},
    {"NormalEscape", normal, true, ui::key_escape},
    {"NormalUnfreeze", normal, false, 0},
    {"GridEscape", grid, true, ui::key_escape},
    {"GridSpace", grid, true, ' '},
};
INSTANTIATE_TEST_SUITE_P(Modes, FreezeWayOut, testing::ValuesIn(ways_out),
                         [](const auto& info) { return std::string(info.param.name); });

// One right arrow puts the cursor on bin 1, drawn at x 4, whose trace height is lasty[3]. With the
// trace at row 250, leaving the freeze must restore white at row 300, below it, and black at row
// 200, above it.
TEST_F(Freeze, VoiceAnalyzerShowsCursorReadoutAndInstructionWhileFrozen) {
  set_mode(voice);
  show_menu(true);
  // A right-arrow, then a look at the screen through a key that does nothing.
  analysis::lasty[3] = 250;  // the trace of screen column 4
  m.type(ui::key_right, 5);
  m.type(ui::key_escape, 50);
  ui::frys_graf();
  EXPECT_EQ(ui::cursor_bin, 1);
  EXPECT_EQ(ui::global_x, 4);
  EXPECT_EQ(pixel(4, 300), 15) << "line removed down to the trace colour";
  EXPECT_EQ(pixel(4, 200), 0);
}

TEST_F(Freeze, OtherModesDrawNothingOnTheSpectrum) {
  // The pixels array is indexed row first, while the pixel() helper takes x first. Row 475 lies in
  // the strip where the ways-out test looks for a leftover instruction.
  for (int x = 0; x < 640; ++x) pc::screen().pixels[475][x] = 4;
  pc::screen().pixels[300][300] = 2;
  m.type(ui::key_escape, 5);
  ui::frys_graf();
  EXPECT_EQ(pixel(300, 300), 2);
  EXPECT_EQ(pixel(300, 475), 4) << "bottom rows left alone";
}

class GridPanel : public Freeze {
 protected:
  void SetUp() override {
    Freeze::SetUp();
    set_mode(grid);
    show_menu(true);
  }
  // Each frozen spell leaves the pointer limited to the bar, as the menu wants it.
  void free_pointer() { mouse.yLimit(0, 479); }
  // Releases 1 ms after the press, so a later event in the script must be timed after ms + 1.
  void click_at(int x, int y, uint64_t ms) {
    m.down(0, x, y, ms);
    m.up(0, x, y, ms + 1);
  }
};

// The plain shape (vanlig) comes last on purpose: the two cases before it have cleared its flag,
// so its button must really set it again.
TEST_F(GridPanel, ShapeButtonsSetOneShapeEach) {
  struct Case {
    int x;
    int vanlig, parabel, hyperbel;
  } table[] = {{50, 0, 0, 1}, {90, 0, 1, 0}, {10, 1, 0, 0}};
  for (const Case& c : table) {
    SCOPED_TRACE(c.x);
    // Needed from the second round on, since the freeze before it left the pointer on the bar and
    // row 215 is below that.
    free_pointer();
    click_at(c.x, 215, 5);
    m.type(ui::key_escape, 20);
    ui::frys_graf();
    EXPECT_FALSE(machine::quit_requested());
    EXPECT_TRUE(m.idle());
    EXPECT_EQ(display::grid_plot_vanlig, c.vanlig);
    EXPECT_EQ(display::grid_plot_parabel, c.parabel);
    EXPECT_EQ(display::grid_plot_hyperbel, c.hyperbel);
  }
}

// Two clicks in one freeze: 9 goes to 10, and 10 wraps to 0.
TEST_F(GridPanel, ColourButtonStepsTheBarColourAndWraps) {
  display::stolpe_farge = 9;
  click_at(50, 185, 5);
  click_at(50, 185, 10);
  m.type(ui::key_escape, 20);
  ui::frys_graf();
  EXPECT_EQ(display::stolpe_farge, 0);
}

// Calls the panel's click handler directly, without a freeze around it. The first click turns
// filling on and the second turns it off; both must copy the stored grid_dybde back into the
// caller's working depth.
TEST_F(GridPanel, FillTwiceLeavesTheGridUnfilledAndResetsTheDepth) {
  ui::draw_grid_panel();
  int16_t depth = 33;  // a working value moved away from the stored one
  for (int expected_filled : {1, 0}) {
    m.click(0, 50, 125);
    // Pressed has to take the scripted click first, as grid_panel_click is given no position.
    ASSERT_TRUE(mouse.Pressed(0));
    EXPECT_TRUE(ui::grid_panel_click(depth));
    EXPECT_EQ(display::grid_filled, expected_filled);
    EXPECT_EQ(depth, display::grid_dybde);
    // Moved away again so that the second click has to reset it as well.
    depth = 33;
  }
  EXPECT_EQ(pixel(5, 116), 15) << "panel drawn again";
}

// Both corners belong to the box, so it covers x 10 to 50 and y 20 to 40. The light edge wins at
// the top right (50,20) and bottom left (10,40) corners, and the face fills 12 to 48 by 22 to 38.
TEST(SfBox, RaisedFaceWithTwoPixelEdges) {
  pc::screen().reset();
  ui::sf_box(10, 20, 50, 40);
  const struct {
    int x, y, colour;
  } table[] = {{10, 20, 15}, {50, 20, 15}, {11, 21, 15}, {10, 40, 15}, {11, 39, 15}, {50, 21, 8},
               {49, 40, 8},  {50, 40, 8},  {49, 39, 8},  {12, 22, 7},  {48, 38, 7},  {30, 30, 7}};
  for (const auto& p : table) EXPECT_EQ(pc::screen().pixels[p.y][p.x], p.colour) << p.x << "," << p.y;
  EXPECT_EQ(pc::screen().pixels[41][30], 0) << "nothing below the box";
}

struct DepthEnd {
  int x, start, end;
};

// The button is held from 5 to 1000 ms with the pointer at one end. From 45 the depth must rise to
// 50 and stay there, and from 5 it must fall to 1. Escape comes at 1100, after the release, and
// the stored depth is read once frys_graf has returned.
TEST_F(GridPanel, DepthSliderStopsAtOneAndFiftyAndAppliesOnLeaving) {
  const DepthEnd ends[] = {{126, 45, 50}, {0, 5, 1}};
  for (const DepthEnd& e : ends) {
    SCOPED_TRACE(e.x);
    free_pointer();
    display::grid_dybde = int16_t(e.start);
    m.down(0, e.x, 155, 5);
    m.up(0, e.x, 155, 1000);
    m.type(ui::key_escape, 1100);
    ui::frys_graf();
    EXPECT_EQ(display::grid_dybde, e.end);
  }
}

}  // namespace
}  // namespace ui_test
