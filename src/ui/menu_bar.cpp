/*
 * Shows, hides and repaints the menu bar. init_meny switches on the two flags defined here, which
 * the click, key and slider code also read. The bar is built in layers: background images first,
 * then redraw_menu_buttons puts knobs, values and lamps on top from the current settings.
 */
#include "ui/menu_bar.h"

#include <cstdio>

#include "analysis/buffers.h"
#include "analysis/scales.h"
#include "core/state.h"
#include "display/bars.h"
#include "display/labels.h"
#include "mouse/mouse.h"
#include "pc/graphics.h"
#include "ui/bitmaps.h"
#include "ui/menu_items.h"
#include "ui/menu_layout.h"

namespace ui {

int16_t meny_on_off = 0, help_on_off = 0;

namespace {

void hide_bar() {
  core::nullstill = 1;
  meny_on_off = 0;
  mouse.Hide();
  setfillstyle(SOLID_FILL, 0);
  bar(0, 0, 640, 450);
  if (core::graf1 || core::graf4 || core::graf5) display::show_graph1_text();
  // Without the bar, mode 2 confines the pointer to the top rows; show_bar widens the range again.
  if (core::graf2) mouse.yLimit(0, 10);
}

void show_bar() {
  mouse.yLimit(0, core::graf2 ? 80 : 480);
  meny_on_off = 1;
  for (int i = 0; i <= 14; ++i) display::maxpeek_array[i] = 450;
  mouse.Hide();
  setfillstyle(SOLID_FILL, 0);
  bar(0, 80, 640, 480);
  putimage(0, 0, bitmaps::meny_del1, COPY_PUT);
  putimage(0, 48, bitmaps::meny_del2, COPY_PUT);
  // Must follow the two background images, which would otherwise cover the knobs and lamps.
  redraw_menu_buttons();
  if (core::graf1 || core::graf4 || core::graf5)
    display::show_graph1_text();
  else if (core::graf3)
    display::show_graph3_text();
  else if (core::graf2)
    display::show_graph2_text();
  core::nullstill = 1;
  mouse.Show();
}

// Relies on the fill style, colour and text alignment the caller has set; redraw_menu_buttons does
// so before its first call.
void value_box(const layout::Box& box, int value) {
  char text[12];
  bar(box.x1, box.y1, box.x2, box.y2);
  std::snprintf(text, sizeof text, "%d", value);
  outtextxy(box.x1, box.y1, text);
}

// The first flag set in this order wins. Mode 7 has no entry and gives nullptr;
// redraw_menu_buttons lights its lamp separately.
const layout::Lamp* mode_lamp() {
  if (core::graf2) return &layout::voice_lamp;
  if (core::graf4) return &layout::center_lamp;
  if (core::graf3) return &layout::bass_c_treble_lamp;
  if (core::graf6) return &layout::raw_sinus_lamp;
  if (core::graf5) return &layout::inverse_lamp;
  if (core::graf1) return &layout::normal_lamp;
  return nullptr;
}

// The order of the table is the meaning of windfunc. A value outside 0 to 6 gives nullptr, and
// draw_window_preview then leaves the picture alone.
const void* window_preview(int16_t windfunc) {
  const void* const previews[] = {bitmaps::pic_hamming, bitmaps::pic_hanning, bitmaps::pic_black,
                                  bitmaps::pic_gauss,   bitmaps::pic_welch,   bitmaps::pic_parzen,
                                  bitmaps::pic_rect};
  return windfunc >= 0 && windfunc <= 6 ? previews[windfunc] : nullptr;
}

}  // namespace

void draw_window_preview() {
  if (const void* preview = window_preview(analysis::windfunc))
    putimage(layout::preview_x, layout::preview_y, preview, COPY_PUT);
}

// Lights one lamp and turns none off, so old red lamps must be whitened or painted over first. If
// several flags are set, bass comes before treble and treble before clipping; none set lights the
// last lamp.
void draw_flash_lamp() {
  const layout::Lamp& lit = core::bass_flash     ? layout::flash_lamps[0]
                            : core::treble_flash ? layout::flash_lamps[1]
                            : core::clipping     ? layout::flash_lamps[2]
                                                 : layout::flash_lamps[3];
  putimage(lit.x, lit.y, bitmaps::red_button, COPY_PUT);
}

void init_meny() {
  if (help_on_off == 1) {
    help_on_off = 0;
    meny_on_off = 0;
    // With both flags cleared, this nested call takes the show_bar branch, so closing the help
    // leaves the menu bar up. It goes one level deep.
    init_meny();
  } else if (meny_on_off == 1) {
    hide_bar();
  } else {
    show_bar();
  }
}

void redraw_menu_buttons() {
  mouse.Hide();
  putimage(layout::scale_knob_x(), layout::scale_knob_y, bitmaps::pic_button, COPY_PUT);
  putimage(layout::volume_knob_x(core::auxvol), layout::aux_knob_y, bitmaps::pic_button, COPY_PUT);
  putimage(layout::volume_knob_x(core::micvol), layout::mic_knob_y, bitmaps::pic_button, COPY_PUT);
  settextjustify(LEFT_TEXT, TOP_TEXT);
  setcolor(0);
  setfillstyle(SOLID_FILL, 7);
  value_box(layout::aux_value, core::auxvol);
  value_box(layout::scale_value, layout::scale_shown());
  value_box(layout::mic_value, core::micvol);
  if (const layout::Lamp* lamp = mode_lamp()) putimage(lamp->x, lamp->y, bitmaps::red_button, COPY_PUT);
  if (core::graf7) putimage(layout::grid_lamp.x, layout::grid_lamp.y, bitmaps::red_button, COPY_PUT);
  draw_window_preview();
  draw_flash_lamp();
  mouse.Show();
}

// Whitens the mode lamps without lighting another; select_mode paints the red one straight after.
void slett_knapper() {
  mouse.Hide();
  for (const layout::Lamp& lamp : layout::mode_lamps)
    putimage(lamp.x, lamp.y, bitmaps::white_button, COPY_PUT);
  mouse.Show();
}

}  // namespace ui
