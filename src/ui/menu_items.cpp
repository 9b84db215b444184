/*
 * Carries out the menu items that change settings. Each handler updates the shared state, rebuilds
 * what depends on it where needed, and repaints the part of the screen that shows it. The pointer
 * is hidden during the drawing done here.
 */
#include "ui/menu_items.h"

#include "analysis/buffers.h"
#include "analysis/scales.h"
#include "core/state.h"
#include "display/grid3d.h"
#include "display/labels.h"
#include "display/ranges.h"
#include "mouse/mouse.h"
#include "pc/graphics.h"
#include "settings/snapshot.h"
#include "ui/bitmaps.h"
#include "ui/menu_bar.h"

namespace ui {

void select_mode(int n, const layout::Lamp& lamp) {
  mouse.Hide();
  // All lamps go white first; after the red one is drawn this would erase it.
  slett_knapper();
  putimage(lamp.x, lamp.y, bitmaps::red_button, COPY_PUT);
  int16_t* flags[] = {&core::graf1, &core::graf2, &core::graf3, &core::graf4,
                      &core::graf5, &core::graf6, &core::graf7};
  // n counts from 1: n 3 sets flags[2], graf3, and clears the other six.
  for (int i = 0; i < 7; ++i) *flags[i] = int16_t(i + 1 == n);
  setfillstyle(SOLID_FILL, 0);
  bar(0, 80, 640, 480);
  if (n == 1 || n == 4 || n == 5)
    display::show_graph1_text();
  else if (n == 3)
    display::show_graph3_text();
  else if (n == 2)
    display::show_graph2_text();
  core::nullstill = 1;
  mouse.Show();
}

void next_window() {
  mouse.Hide();
  analysis::windfunc = int16_t(analysis::windfunc + 1 > 6 ? 0 : analysis::windfunc + 1);
  analysis::compute_window_function();
  // The picture for window 4 is smaller than the others, so the previous one would show around it.
  if (analysis::windfunc == 4) {
    setfillstyle(SOLID_FILL, 0);
    bar(539, 22, 634, 75);
  }
  draw_window_preview();
  mouse.Show();
}

void choose_flash(int y) {
  core::bass_flash = core::treble_flash = core::clipping = 0;
  mouse.Hide();
  for (const layout::Lamp& lamp : layout::flash_lamps)
    putimage(lamp.x, lamp.y, bitmaps::white_button, COPY_PUT);
  mouse.Show();
  setrgbpalette(0, core::background.r, core::background.g, core::background.b);
  // Rows 61 to 79 of the flash box match no branch and leave the three flags at 0, which means
  // off.
  if (y >= 16 && y <= 30)
    core::bass_flash = 1;
  else if (y >= 31 && y <= 46)
    core::treble_flash = 1;
  else if (y >= 47 && y <= 60)
    core::clipping = 1;
  mouse.Hide();
  draw_flash_lamp();
  mouse.Show();
}

void save_settings() {
  settings::save_temp_file();
  mouse.Hide();
  setcolor(57);
  line(layout::save_mark.x1, layout::save_mark.y1, layout::save_mark.x2, layout::save_mark.y2);
  mouse.Show();
}

void load_settings() {
  settings::load_temp_file();
  // The ranges, grid and scales are rebuilt from the loaded values before the menu is drawn.
  display::change_bar_ranges();
  display::setup_grid();
  analysis::setup_linscales();
  // Makes init_meny show the bar rather than hide it, so it is repainted with the loaded settings.
  meny_on_off = 0;
  init_meny();
}

}  // namespace ui
