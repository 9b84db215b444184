/*
 * Holds the picture still until the user ends the freeze, then repaints the menu bar from its
 * stored images. The Voice Analyzer view hands control to the cursor loop; other graphs wait in a
 * plain loop, in which the 3D grid also passes clicks to its panel. Clean-up follows the same
 * split, since each view leaves different things on the screen.
 */
#include "ui/freeze.h"

#include "core/state.h"
#include "display/grid3d.h"
#include "mouse/mouse.h"
#include "pc/console.h"
#include "pc/graphics.h"
#include "pc/runtime.h"
#include "ui/bitmaps.h"
#include "ui/cursor.h"
#include "ui/grid_panel.h"
#include "ui/key_input.h"
#include "ui/menu_bar.h"
#include "ui/menu_layout.h"

namespace ui {

namespace {

constexpr const char* instruction = "Use mouse or arrow keys to move, Press Unfreeze or Space to continue.";

// The instruction is centred on the screen; its strip is cleared on leaving.
constexpr int instruction_x = 320, instruction_y = 470;
constexpr layout::Box instruction_strip{0, 470, 639, 479};

void frozen_voice_analyzer() {
  mouse.yLimit(0, 479);
  // cursor_loop() starts at bin 0 without drawing, so the line and reading for that bin are put up
  // beforehand.
  highlight(0);
  mouse.Hide();
  setcolor(57);
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
  settextjustify(CENTER_TEXT, TOP_TEXT);
  outtextxy(instruction_x, instruction_y, instruction);
  mouse.Show();
  highlight(0);
  mouse.Hide();
  update_display(0);
  mouse.Show();
  cursor_loop(true);
}

// Waits for the Unfreeze button, Space or Escape; the grid panel acts meanwhile.
void frozen_picture() {
  // Handed to the panel's click handler and stored in grid_dybde after the loop, before
  // setup_grid() runs.
  int16_t depth = display::grid_dybde;
  if (core::graf7) draw_grid_panel();
  for (;;) {
    bool pending = false;
    if (mouse.Pressed(0) || mouse.Pressed(1)) {
      pending = true;
      if (layout::pointer_in(layout::freeze)) break;
      if (core::graf7) grid_panel_click(depth);
    }
    if (kbhit()) {
      pending = true;
      int key = read_key();
      if (key == key_space || key == key_escape) break;
    }
    // Halts only when a pass found neither button nor key, so input that is waiting is not held
    // up.
    if (!pending) pc::halt();
  }
  if (core::graf7) {
    display::grid_dybde = depth;
    display::setup_grid();
    mouse.Hide();
    setfillstyle(SOLID_FILL, 0);
    bar(0, 85, 640, 480);
    mouse.Show();
  }
}

}  // namespace

void frys_graf() {
  mouse.Hide();
  putimage(134, 64, bitmaps::pic_unfreeze, COPY_PUT);
  setcolor(57);
  line(134, 73, 250, 73);
  mouse.Show();

  const bool voice = core::graf2 != 0;
  if (voice)
    frozen_voice_analyzer();
  else
    frozen_picture();

  // cursor_loop() leaves its line on the screen and that line's bin in cursor_bin.
  if (voice) dehighlight(cursor_bin);
  setfillstyle(SOLID_FILL, 0);
  mouse.Hide();
  if (voice) {
    bar(3, 82, 637, 93);
    bar(instruction_strip.x1, instruction_strip.y1, instruction_strip.x2, instruction_strip.y2);
  }
  setfillstyle(SOLID_FILL, 7);
  putimage(0, 0, bitmaps::meny_del1, COPY_PUT);
  putimage(0, 48, bitmaps::meny_del2, COPY_PUT);
  // The stored bar shows its lamps unlit, so the current state has to be drawn over it.
  redraw_menu_buttons();
  display::grid_filled = 0;
  mouse.Show();
  // Ends the full-height limit that frozen_voice_analyzer() set for the pointer.
  mouse.yLimit(0, meny_on_off ? 80 : 10);
}

}  // namespace ui
