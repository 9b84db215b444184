// Showing and hiding the menu bar and the settings it draws.
#include "ui/menu_bar.h"

#include <gtest/gtest.h>

#include "analysis/buffers.h"
#include "analysis/scales.h"
#include "core/state.h"
#include "display/bars.h"
#include "mouse/mouse.h"
#include "pc/mousedrv.h"
#include "pc/screen.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

using MenuBar = UiTest;

// Exercises ui::init_meny(), which toggles the bar: it shows the bar when meny_on_off is 0 and
// hides it when it is 1. Tests that need a fresh drawing therefore set the flag to 0 first, then
// read the result back as pixels. What is drawn comes from globals such as the mode, ys, the
// volumes and windfunc.
TEST_F(MenuBar, ShowingResetsPeaksClearsTheGraphAndSetsNullstill) {
  for (int16_t& p : display::maxpeek_array) p = 200;
  pc::screen().pixels[300][300] = 5;
  ui::init_meny();
  EXPECT_EQ(ui::meny_on_off, 1);
  EXPECT_EQ(core::nullstill, 1);
  for (int i = 0; i <= 14; ++i) EXPECT_EQ(display::maxpeek_array[i], 450);
  EXPECT_NE(pixel(300, 300), 5);
  EXPECT_EQ(pixel(300, 0), 15) << "row 0 of the bar";
}

TEST_F(MenuBar, HidingKeepsTheLabelStripAndLimitsTheVoiceAnalyzerPointer) {
  set_mode(voice);
  ui::init_meny();
  ui::init_meny();
  EXPECT_EQ(ui::meny_on_off, 0);
  // The move asks for row 300; Position() then reads back where the limits let the pointer go.
  m.move(300, 300);
  mouse.Position();
  EXPECT_LE(Mouse::y, 10);

  set_mode(bass_c_treble);
  ui::init_meny();
  // Planted while the bar is up, so that the next call, which hides it, is the one that must spare
  // this row.
  pc::screen().pixels[460][100] = 5;
  ui::init_meny();
  EXPECT_EQ(pixel(100, 460), 5) << "rows below 450 stay";
  EXPECT_EQ(pixel(100, 200), 0);
}

TEST_F(MenuBar, VoiceAnalyzerPointerStaysOnTheShownBar) {
  set_mode(voice);
  ui::init_meny();
  m.move(300, 300);
  mouse.Position();
  EXPECT_EQ(Mouse::y, 80);
}

struct Knobs {
  int ys, mic, aux;
  int scale_x, mic_x, aux_x;
};

// The scale knob runs backwards, at 436 - 2 * ys: 21 gives 394 and 5 gives 426. The volume knobs
// sit at 393 plus two fifths of the volume, rounded down: 52 gives 413 and 7 gives 395.
TEST_F(MenuBar, KnobsSitWhereTheSettingsSay) {
  const Knobs table[] = {{21, 0, 100, 394, 393, 433}, {1, 100, 0, 434, 433, 393}, {5, 52, 7, 426, 413, 395}};
  for (const Knobs& k : table) {
    SCOPED_TRACE(k.ys);
    analysis::ys = int16_t(k.ys);
    core::micvol = int16_t(k.mic);
    core::auxvol = int16_t(k.aux);
    // Without this the second round would hide the bar instead of drawing it with new settings.
    ui::meny_on_off = 0;
    ui::init_meny();
    EXPECT_EQ(pixel(k.scale_x + 3, 31), 8);
    EXPECT_EQ(pixel(k.scale_x, 31), 0);
    EXPECT_EQ(pixel(k.mic_x + 3, 52), 8);
    EXPECT_EQ(pixel(k.mic_x, 52), 0);
    EXPECT_EQ(pixel(k.aux_x + 3, 72), 8);
    EXPECT_EQ(pixel(k.aux_x, 72), 0);
  }
}

TEST_F(MenuBar, OneModeLampAndOneFlashLampAreLit) {
  struct Case {
    int mode;
    int lamp_x, lamp_y;
  } table[] = {{normal, 115, 21},    {inverse, 115, 36}, {center, 115, 50},       {voice, 115, 65},
               {raw_sinus, 245, 21}, {grid, 245, 36},    {bass_c_treble, 245, 50}};
  for (const Case& c : table) {
    SCOPED_TRACE(c.mode);
    set_mode(c.mode);
    core::clipping = 1;
    ui::meny_on_off = 0;
    ui::init_meny();
    int lit = 0;
    // Counts red over all seven mode lamps, sampled 4 pixels inside their corners, so a lamp left
    // lit beside the right one is noticed.
    for (const Case& other : table) lit += pixel(other.lamp_x + 4, other.lamp_y + 4) == 9;
    EXPECT_EQ(lit, 1);
    EXPECT_EQ(pixel(c.lamp_x + 4, c.lamp_y + 4), 9);
    EXPECT_EQ(pixel(523, 55), 9) << "Clipping lamp";
    EXPECT_NE(pixel(523, 70), 9) << "Off lamp";
  }
}

TEST_F(MenuBar, WindowPreviewFollowsTheWindow) {
  for (int w = 0; w < 7; ++w) {
    analysis::windfunc = int16_t(w);
    ui::meny_on_off = 0;
    ui::init_meny();
    EXPECT_TRUE(any_pixel(541, 20, 631, 71, 9)) << w;
  }
  // One past the last of the seven windows, 0 to 6.
  analysis::windfunc = 7;
  ui::meny_on_off = 0;
  ui::init_meny();
  EXPECT_FALSE(any_pixel(535, 18, 637, 79, 9)) << "no preview for an unknown window";
}

}  // namespace
}  // namespace ui_test
