// What a left click does, by where it lands: menu items (overlaps included)
// and the colour regions with the menu bar hidden and shown.
#include <gtest/gtest.h>

#include "analysis/buffers.h"
#include "core/state.h"
#include "display/colors.h"
#include "pc/graphics.h"
#include "pc/mousedrv.h"
#include "pc/screen.h"
#include "ui/menu_bar.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

// Clicks at fixed places and checks what changes. MenuHits is driven by tables: a Hit says where
// to click and which Effect to expect, and the test compares a full snapshot of the settings from
// before the click with one from after it, so a side effect on another setting fails too. The
// MenuClicks tests that follow cover what a snapshot does not hold, such as wrapping, lamps,
// palette registers and saving. Bar, mode and colours are shared globals, so the starting state is
// set up before the click.
enum class Effect {
  nothing,
  mode,
  labels,
  bars,
  peaks,
  bottom,
  window,
  bass,
  treble,
  clipping,
  flash_off,
  exit,
  help
};

// The result depends on menu and start_mode as well as on the position: the same point can be a
// menu item, a colour region or nothing.
struct Hit {
  const char* name;
  bool menu;
  int start_mode;
  int x, y;
  Effect effect;
  // Read for Effect::mode alone; the other rows leave it out.
  int new_mode = 0;
};

// The settings a click may change. The order of the fields must match the initializer in
// observe(), which fills them by position.
struct Observed {
  int mode;
  int16_t labels, bars, peaks, bottom, windfunc, bass, treble, clipping, avslutt, help;
};

class MenuHits : public UiTest, public testing::WithParamInterface<Hit> {
 protected:
  static Observed observe() {
    return {mode(),
            display::label_farge,
            display::stolpe_farge,
            display::peek_farge,
            display::grid_farge,
            analysis::windfunc,
            core::bass_flash,
            core::treble_flash,
            core::clipping,
            core::avslutt,
            ui::help_on_off};
  }
};

// Starts from the state before the click and edits just what the effect should change. The colours
// and the window start at 0, so one step makes them 1.
TEST_P(MenuHits, ClickActsOnTheFirstBoxThatHoldsIt) {
  const Hit& hit = GetParam();
  set_mode(hit.start_mode);
  show_menu(hit.menu);
  core::treble_flash = 1;  // so that a flash choice shows
  // Taken after the mode, the bar and the treble flag are set, so that these preparations do not
  // count as effects of the click.
  Observed before = observe(), expected = before;
  switch (hit.effect) {
    case Effect::nothing:
      break;
    case Effect::mode:
      expected.mode = hit.new_mode;
      break;
    case Effect::labels:
      expected.labels = 1;
      break;
    case Effect::bars:
      expected.bars = 1;
      break;
    case Effect::peaks:
      expected.peaks = 1;
      break;
    case Effect::bottom:
      expected.bottom = 1;
      break;
    case Effect::window:
      expected.windfunc = 1;
      break;
    case Effect::bass:
      // The flash choices exclude one another, so picking bass must also clear the treble flag set
      // above.
      expected.bass = 1, expected.treble = 0;
      break;
    case Effect::treble:
      // Treble is on already, so choosing it leaves the snapshot as it was.
      break;
    case Effect::clipping:
      expected.clipping = 1, expected.treble = 0;
      break;
    case Effect::flash_off:
      expected.treble = 0;
      break;
    case Effect::exit:
      expected.avslutt = 1;
      break;
    case Effect::help:
      expected.help = 1;
      break;
  }
  // The click returns 1 even when it hits nothing or lands on Exit; a wish to end shows in avslutt
  // instead.
  EXPECT_EQ(left_click(hit.x, hit.y), 1);
  Observed after = observe();
  EXPECT_EQ(after.mode, expected.mode);
  EXPECT_EQ(after.labels, expected.labels);
  EXPECT_EQ(after.bars, expected.bars);
  EXPECT_EQ(after.peaks, expected.peaks);
  EXPECT_EQ(after.bottom, expected.bottom);
  EXPECT_EQ(after.windfunc, expected.windfunc);
  EXPECT_EQ(after.bass, expected.bass);
  EXPECT_EQ(after.treble, expected.treble);
  EXPECT_EQ(after.clipping, expected.clipping);
  EXPECT_EQ(after.avslutt, expected.avslutt);
  EXPECT_EQ(after.help, expected.help);
}

// Start modes differ from the expected ones, so that a mode click has something to change. The
// boxes overlap and the first one wins: at x 50, row 28 still counts as Normal and row 47 as
// Inverse, with Center reached at row 55. On the right, x 258 still belongs to Grid Plot while x
// 259 at row 10 hits nothing.
const Hit menu_items[] = {
    {"Normal", true, bass_c_treble, 50, 20, Effect::mode, normal},
    {"Inverse", true, normal, 50, 40, Effect::mode, inverse},
    {"CenterUpperRowsAreNormal", true, inverse, 50, 28, Effect::mode, normal},
    {"CenterRow47IsInverse", true, normal, 50, 47, Effect::mode, inverse},
    {"Center", true, normal, 50, 55, Effect::mode, center},
    {"VoiceAnalyzer", true, normal, 50, 70, Effect::mode, voice},
    {"RawSinus", true, normal, 200, 20, Effect::mode, raw_sinus},
    {"GridPlot", true, normal, 200, 40, Effect::mode, grid},
    {"GridPlotEdgeX258", true, normal, 258, 40, Effect::mode, grid},
    {"BassCTreble", true, normal, 200, 55, Effect::mode, bass_c_treble},
    {"Window", true, normal, 590, 50, Effect::window},
    {"FlashBass", true, normal, 490, 20, Effect::bass},
    {"FlashTreble", true, normal, 490, 40, Effect::treble},
    {"FlashClipping", true, normal, 490, 55, Effect::clipping},
    {"FlashOff", true, normal, 490, 70, Effect::flash_off},
    {"Exit", true, normal, 300, 40, Effect::exit},
    {"Help", true, normal, 300, 60, Effect::help},
    {"GapBetweenSections", true, normal, 259, 10, Effect::nothing},
};
INSTANTIATE_TEST_SUITE_P(Items, MenuHits, testing::ValuesIn(menu_items),
                         [](const auto& info) { return std::string(info.param.name); });

// With the bar up, in normal mode, row 150 steps the peak colour, rows 200 and 300 the bars, 460
// the labels and 470 the bottom, while row 452 does nothing. Modes that lack a part ignore clicks
// on it: center has no peaks, and voice keeps just the label strip of the places tried here.
const Hit colours_menu_shown[] = {
    {"Row452ChangesNothing", true, normal, 100, 452, Effect::nothing},
    {"Bars", true, normal, 100, 300, Effect::bars},
    {"BarsRow200", true, normal, 100, 200, Effect::bars},
    {"Peaks", true, normal, 100, 150, Effect::peaks},
    {"TopLabels", true, inverse, 100, 90, Effect::labels},
    {"LabelStrip", true, normal, 100, 460, Effect::labels},
    {"Bottom", true, normal, 100, 470, Effect::bottom},
    {"CenterHasNoPeaks", true, center, 100, 150, Effect::nothing},
    {"RawSinusBars", true, raw_sinus, 100, 300, Effect::bars},
    {"RawSinusNoTopLabels", true, raw_sinus, 100, 90, Effect::nothing},
    {"VoiceBarsNothing", true, voice, 100, 300, Effect::nothing},
    {"VoiceLabelStrip", true, voice, 100, 460, Effect::labels},
};
INSTANTIATE_TEST_SUITE_P(MenuShown, MenuHits, testing::ValuesIn(colours_menu_shown),
                         [](const auto& info) { return std::string(info.param.name); });

// Without the bar the regions move up: row 10 is the top labels and row 100 the peaks, and row 452
// now counts as bars. The last case clicks where Inverse would be and gets the peak colour.
const Hit colours_menu_hidden[] = {
    {"Row452Bars", false, normal, 100, 452, Effect::bars},
    {"TopLabels", false, normal, 100, 10, Effect::labels},
    {"Peaks", false, normal, 100, 100, Effect::peaks},
    {"Bottom", false, normal, 100, 470, Effect::bottom},
    {"LabelStrip", false, normal, 100, 460, Effect::labels},
    {"CenterPeaksNothing", false, center, 100, 100, Effect::nothing},
    {"GridTopNothing", false, grid, 100, 10, Effect::nothing},
    {"GridBottomNothing", false, grid, 100, 470, Effect::nothing},
    {"VoiceTopNothing", false, voice, 100, 10, Effect::nothing},
    {"VoiceBarsNothing", false, voice, 100, 300, Effect::nothing},
    {"VoiceBottomNothing", false, voice, 100, 470, Effect::nothing},
    {"VoiceLabelStrip", false, voice, 100, 460, Effect::labels},
    {"MenuPlaceIsPeaks", false, normal, 50, 40, Effect::peaks},
};
INSTANTIATE_TEST_SUITE_P(MenuHidden, MenuHits, testing::ValuesIn(colours_menu_hidden),
                         [](const auto& info) { return std::string(info.param.name); });

using MenuClicks = UiTest;

// A colour index runs from 0 to 10, so the step after 10 must give 0 and not 11.
TEST_F(MenuClicks, ColourChoicesWrapFromTenToZero) {
  show_menu(false);
  display::stolpe_farge = 10;
  left_click(100, 300);
  EXPECT_EQ(display::stolpe_farge, 0);
}

// The window number goes 3, 4, 5, 6, 0, 1, 2 and back to 3. The first table entry is noted after
// each click, which shows that the table was recomputed and not just the number changed.
TEST_F(MenuClicks, SevenWindowClicksReturnToTheFirstRecomputingEachTime) {
  show_menu(true);
  analysis::windfunc = 3;
  // Setting windfunc by hand does not fill the table, and first must hold the value that belongs
  // to window 3.
  analysis::compute_window_function();
  const int first = analysis::wind[0];
  int seen[7] = {};
  for (int i = 0; i < 7; ++i) {
    left_click(590, 50);
    seen[i] = analysis::wind[0];
  }
  EXPECT_EQ(analysis::windfunc, 3);
  EXPECT_EQ(analysis::wind[0], first);
  EXPECT_EQ(seen[0], 128) << "Welch after Gaussian";
  EXPECT_EQ(seen[1], 64) << "Parzen";
  EXPECT_EQ(seen[3], 2621) << "Hamming after Rectangular";
}

// The lamps are sampled 4 pixels in from their corners: (119,69) for the Voice Analyzer lamp at
// (115,65).
TEST_F(MenuClicks, ChoosingAModeLightsOnlyItsLamp) {
  show_menu(true);
  left_click(50, 70);  // Voice Analyzer
  EXPECT_EQ(mode(), voice);
  EXPECT_EQ(core::nullstill, 1);
  EXPECT_EQ(pixel(119, 69), 9) << "Voice Analyzer lamp lit";
  EXPECT_NE(pixel(119, 25), 9) << "Normal lamp unlit";
  EXPECT_EQ(pc::mousedrv::pointer_y() <= 80, true) << "pointer kept on the bar";
}

TEST_F(MenuClicks, FlashOffLightsTheOffLampAndResetsTheBackground) {
  show_menu(true);
  core::bass_flash = 1;
  // A background colour such as a flash could leave behind; switching the flashes off must put
  // back red 0 and blue 10.
  setrgbpalette(0, 40, 40, 40);
  left_click(490, 70);
  EXPECT_EQ(core::bass_flash + core::treble_flash + core::clipping, 0);
  EXPECT_EQ(pixel(523, 70), 9);
  EXPECT_NE(pixel(523, 25), 9);
  EXPECT_EQ(pc::screen().registers[0].b, 10);
  EXPECT_EQ(pc::screen().registers[0].r, 0);
}

// The colour is saved as 4, stepped to 5 by a click on the bars, and 4 again after Load. The red
// mark beside Save goes away because Load draws the bar anew.
TEST_F(MenuClicks, SaveMarksThenLoadRestoresTheColourAndRemovesTheMark) {
  show_menu(true);
  display::stolpe_farge = 4;
  left_click(340, 25);  // Save
  EXPECT_EQ(pixel(340, 30), 9) << "saved mark";
  left_click(100, 300);  // bars colour
  EXPECT_EQ(display::stolpe_farge, 5);
  left_click(280, 25);  // Load
  EXPECT_EQ(display::stolpe_farge, 4);
  EXPECT_EQ(ui::meny_on_off, 1);
  EXPECT_NE(pixel(340, 30), 9) << "the bar was redrawn";
}

}  // namespace
}  // namespace ui_test
