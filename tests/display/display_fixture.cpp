/*
 * Gives drawing tests a known screen and known display globals, and replays the frame steps around
 * a mode's drawing. SetUp opens the screen and sets the options before setup_grid and
 * init_display_state run, then levels the bars at the base row 450. A frame stores the bands, maps
 * them, draws by the mode flags and keeps the result for the next frame. The pixel helpers read
 * the same shared screen that the drawing writes to.
 */
#include "display_fixture.h"

#include <memory>

#include "analysis/buffers.h"
#include "core/state.h"
#include "display/bars.h"
#include "display/colors.h"
#include "display/grid3d.h"
#include "display/ranges.h"
#include "pc/graphics.h"
#include "ui/menu_bar.h"

namespace display_testing {

Bands all_bands(int16_t value) {
  Bands b;
  b.fill(value);
  return b;
}

void set_mode(int mode) {
  // Mode n sets the nth flag; a number outside 1 to 7 clears them all.
  int16_t* flags[] = {&core::graf1, &core::graf2, &core::graf3, &core::graf4,
                      &core::graf5, &core::graf6, &core::graf7};
  for (int i = 0; i < 7; ++i) *flags[i] = int16_t(i + 1 == mode);
}

void DisplayTest::SetUp() {
  int driver = VGA, mode = VGAHI;
  initgraph(&driver, &mode, "");
  ui::meny_on_off = 1;
  core::nullstill = 1;
  display::disco = 0;
  display::bar_range = 1;
  display::change_bar_ranges();
  display::grid_dybde = 10;
  display::grid_plot_vanlig = 1;
  display::grid_plot_parabel = 0;
  display::grid_plot_hyperbel = 0;
  display::stolpe_farge = 0;
  display::setup_grid();
  display::init_display_state();
  for (auto& s : core::stolpe) s = 450;
  for (auto& s : display::stolpe3) s = 450;
  set_mode(normal);
}

void DisplayTest::TearDown() { closegraph(); }

void DisplayTest::frame(const Bands& bands) {
  if (core::nullstill) display::reset_bars();
  // Bands count from 0 but bars from 1, so band 0 goes to bar 1.
  for (int n = 1; n <= 14; ++n) core::stolpe[n] = bands[size_t(n - 1)];
  display::map_bars();
  if (core::graf1)
    display::draw_normal();
  else if (core::graf7)
    display::grid_update();
  else if (core::graf4)
    display::draw_center();
  else if (core::graf5)
    display::draw_inverse();
  else if (core::graf3)
    display::draw_bass_center_treble();
  if (display::disco) display::farge_tull();
  // Copied after the drawing, which may change the bar values: the next frame must start from what
  // was shown.
  for (int i = 0; i <= 14; ++i) display::old_stolpe[i] = core::stolpe[i];
  for (int i = 0; i <= 4; ++i) display::old_stolpe3[i] = display::stolpe3[i];
  core::nullstill = 0;
}

bool DisplayTest::all_of(int x1, int y1, int x2, int y2, uint8_t colour) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (at(x, y) != colour) return false;
  return true;
}

bool DisplayTest::shows_text(int x1, int y1, int x2, int y2, int x, int y, const std::string& text,
                             int horiz_justify) {
  // The reference text is drawn on the same screen, so the picture under test is set aside here
  // and put back before returning.
  auto drawn = std::make_unique<pc::Screen>(pc::screen());
  pc::screen().reset();
  setcolor(1);
  settextjustify(horiz_justify, TOP_TEXT);
  outtextxy(x, y, text.c_str());
  settextjustify(LEFT_TEXT, TOP_TEXT);
  bool same = true;
  for (int py = y1; py <= y2; ++py)
    for (int px = x1; px <= x2; ++px)
      if (pc::screen().pixels[py][px] != drawn->pixels[py][px]) same = false;
  pc::screen() = *drawn;
  return same;
}

}  // namespace display_testing
