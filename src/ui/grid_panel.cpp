/*
 * Draws and runs the side panel beside a still 3D grid. draw_grid_panel paints it from the
 * display:: settings, and grid_panel_click turns a press into a shape, colour, fill or depth
 * change. The caller owns the slider's working depth: run_depth moves it without touching
 * display::grid_dybde, while toggle_fill sets it back to that value.
 */
#include "ui/grid_panel.h"

#include <cstdio>

#include "display/colors.h"
#include "display/grid3d.h"
#include "mouse/mouse.h"
#include "pc/console.h"
#include "pc/graphics.h"
#include "ui/bitmaps.h"
#include "ui/freeze.h"

namespace ui {

namespace {

// Blanks the old figure first, as outtextxy paints no background and the digits would pile up.
void show_depth(int16_t depth) {
  char text[12];
  settextjustify(LEFT_TEXT, TOP_TEXT);
  setcolor(0);
  setfillstyle(SOLID_FILL, 7);
  bar(90, 150, 105, 155);
  std::snprintf(text, sizeof text, "%d", depth);
  outtextxy(90, 150, text);
}

// One step every 50 ms towards the pointer while the left button is held.
void run_depth(int16_t& depth, bool up) {
  for (;;) {
    mouse.Released(0);
    mouse.Hide();
    // The track piece covers the side the knob leaves, so it goes down before the new knob. From
    // depth 20 upwards it lands at 30 and the knob at 33.
    putimage(depth + (up ? 10 : 18), 160, bitmaps::pic_button2, COPY_PUT);
    depth = int16_t(up ? (depth + 1 > 50 ? 50 : depth + 1) : (depth - 1 < 1 ? 1 : depth - 1));
    putimage(depth + 12, 160, bitmaps::pic_button, COPY_PUT);
    show_depth(depth);
    mouse.Show();
    delay(50);
    mouse.Position();
    if (mouse.Released(0)) return;
    // At depth 30 an upward drag goes on while the pointer is at 48 or beyond, a downward one at
    // 39 or less. At the limits 1 and 50 the loop idles until this test or the release ends it.
    if (up ? !(depth + 18 <= Mouse::x) : !(depth + 9 >= Mouse::x)) return;
  }
}

void choose_shape(int16_t vanlig, int16_t parabel, int16_t hyperbel) {
  display::grid_plot_vanlig = vanlig;
  display::grid_plot_parabel = parabel;
  display::grid_plot_hyperbel = hyperbel;
  mouse.Hide();
  display::paint_grid_type();
  mouse.Show();
}

void toggle_fill(int16_t& depth) {
  mouse.Hide();
  if (display::grid_filled == 0) {
    display::fill_grid();
    display::grid_filled = 1;
  } else {
    setfillstyle(SOLID_FILL, 0);
    // Clearing from row 85 down wipes the panel too, hence the redraw below.
    bar(0, 85, 640, 480);
    display::tegn_grid();
    display::grid_filled = 0;
  }
  draw_grid_panel();
  mouse.Show();
  // The redrawn knob stands at display::grid_dybde; the click boxes are computed from depth, so
  // the two must agree.
  depth = display::grid_dybde;
}

}  // namespace

// Paint order makes the raised look: the colour 7 face, inset by two pixels, leaves colour 8
// showing at the right and bottom edges.
void sf_box(int16_t l, int16_t t, int16_t r, int16_t b) {
  setfillstyle(SOLID_FILL, 8);
  bar(l + 1, t + 1, r, b);
  setcolor(15);
  line(l, t, r, t);
  line(l, t + 1, r - 1, t + 1);
  line(l, t + 1, l, b);
  line(l + 1, t + 1, l + 1, b - 1);
  setfillstyle(SOLID_FILL, 7);
  bar(l + 2, t + 2, r - 2, b - 2);
}

void draw_grid_panel() {
  char text[12];
  mouse.Hide();
  settextjustify(LEFT_TEXT, TOP_TEXT);
  sf_box(0, 115, 110, 140);
  putimage(5, 120, bitmaps::pic_fill, COPY_PUT);
  sf_box(0, 145, 110, 170);
  putimage(5, 150, bitmaps::pic_depth, COPY_PUT);
  setcolor(0);
  std::snprintf(text, sizeof text, "%d", display::grid_dybde);
  outtextxy(90, 150, text);
  setcolor(15);
  for (int y = 162; y <= 164; ++y) line(10, y, 70, y);
  putimage(display::grid_dybde + 12, 160, bitmaps::pic_button, COPY_PUT);
  sf_box(0, 175, 110, 200);
  putimage(5, 180, bitmaps::pic_color, COPY_PUT);
  setfillstyle(SOLID_FILL, 0);
  bar(96, 184, 104, 191);
  setfillstyle(SOLID_FILL, 58);
  bar(97, 185, 103, 190);
  sf_box(0, 205, 34, 230);
  sf_box(36, 205, 74, 230);
  sf_box(76, 205, 110, 230);
  putimage(5, 210, bitmaps::pic_grid_vanlig, COPY_PUT);
  putimage(41, 210, bitmaps::pic_grid_parabel, COPY_PUT);
  putimage(81, 210, bitmaps::pic_grid_hyperbel, COPY_PUT);
  display::paint_grid_type();
  mouse.Show();
}

bool grid_panel_click(int16_t& depth) {
  if (mouse.InBox(0, 205, 34, 230))
    choose_shape(1, 0, 0);
  else if (mouse.InBox(36, 205, 74, 230))
    choose_shape(0, 0, 1);
  else if (mouse.InBox(76, 205, 110, 230))
    choose_shape(0, 1, 0);
  else if (mouse.InBox(0, 175, 110, 200)) {
    // Cycles through 0 to 10: 9 gives 10, then 10 gives 0.
    display::stolpe_farge = int16_t(display::stolpe_farge >= 10 ? 0 : display::stolpe_farge + 1);
    display::set_colors(2, display::stolpe_farge);
  } else if (mouse.InBox(2, 115, 128, 140))
    toggle_fill(depth);
  else if (mouse.InBox(depth + 10, 145, 126, 165))
    run_depth(depth, true);
  else if (mouse.InBox(0, 145, depth + 10, 165))
    run_depth(depth, false);
  else
    return false;
  return true;
}

}  // namespace ui
