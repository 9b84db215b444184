/*
 * Reads one key and carries out its command. process_input opens the VGA planes, then command
 * tries the digits, the colour letters and the remaining keys in that order. A result of 0 comes
 * from Escape, pressed directly or while pause or cursor_mode is waiting.
 */
#include "ui/keyboard.h"

#include <cctype>

#include "analysis/scales.h"
#include "core/state.h"
#include "display/labels.h"
#include "display/ranges.h"
#include "mouse/mouse.h"
#include "pc/console.h"
#include "pc/graphics.h"
#include "pc/vga.h"
#include "ui/cursor.h"
#include "ui/help.h"
#include "ui/key_input.h"
#include "ui/menu_bar.h"
#include "ui/sliders.h"

namespace ui {

namespace {

struct FixedColour {
  char bar_key, peak_key;
  int r, g, b;
};

// The middle letter row sets the bars (register 2), the upper row the peaks (register 3).
constexpr FixedColour fixed_colours[] = {
    {'A', 'Q', 60, 60, 60}, {'S', 'W', 0, 60, 0},   {'D', 'E', 0, 60, 60},
    {'F', 'R', 60, 0, 0},   {'G', 'T', 50, 30, 50}, {'H', 'Y', 40, 60, 50},
    {'J', 'U', 30, 30, 60}, {'K', 'I', 60, 60, 0},  {'L', 'O', 60, 0, 60},
};

// Returns whether the key is in the table, so command can stop there. Keys must be upper case,
// which read_key ensures.
bool set_fixed_colour(int key) {
  for (const FixedColour& c : fixed_colours) {
    if (key == c.bar_key) setrgbpalette(2, c.r, c.g, c.b);
    if (key == c.peak_key) setrgbpalette(3, c.r, c.g, c.b);
    if (key == c.bar_key || key == c.peak_key) return true;
  }
  return false;
}

// Modes 6 and 7 get no labels here, nor does mode 5 on digit 5; digit 4 in mode 5 does redraw
// them.
void spectrum_range(int digit) {
  mouse.Hide();
  display::bar_range = int16_t(digit);
  display::change_bar_ranges();
  if (core::graf3)
    display::show_graph3_text();
  else if (core::graf2)
    display::show_graph2_text();
  else if (!core::graf6 && !core::graf7 && !(digit == 5 && core::graf5))
    display::show_graph1_text();
  mouse.Show();
}

void help_key() {
  mouse.Hide();
  setfillstyle(SOLID_FILL, 0);
  bar(0, 0, 640, 480);
  // The panel counts as a shown menu; mus_meny and init_meny clear this flag again when they close
  // the help.
  meny_on_off = 1;
  core::nullstill = 1;
  if (core::graf3)
    display::show_graph3_text();
  else if (core::graf2)
    display::show_graph2_text();
  else if (!core::graf7)
    display::show_graph1_text();
  show_help();
  mouse.Show();
}

// Discards keys until Space or Escape; true for Escape.
bool pause() {
  for (;;) {
    int c = std::toupper(getch());
    if (c == key_space) return false;
    if (c == key_escape) return true;
  }
}

// The Voice Analyzer's cursor over the still spectrum; true for Escape.
bool cursor_mode() {
  // The pointer needs the full height here, as cursor_loop takes drags in rows 80 to 470; the
  // limit is narrowed again at the end.
  mouse.yLimit(0, 479);
  // cursor_loop starts at bin 0 without drawing it, and its first move dehighlights that bin, so
  // it must be highlighted beforehand.
  highlight(0);
  update_display(0);
  mouse.Hide();
  setcolor(4);
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
  settextjustify(CENTER_TEXT, TOP_TEXT);
  outtextxy(320, 470, "Use arrows to move, Space to continue.");
  mouse.Show();
  update_display(0);
  bool escape = cursor_loop(false);
  // cursor_bin still holds the bin where the loop stopped.
  dehighlight(cursor_bin);
  mouse.Hide();
  setfillstyle(SOLID_FILL, 0);
  bar(3, 82, 637, 93);
  bar(160, 470, 480, 480);
  mouse.Show();
  mouse.yLimit(0, meny_on_off ? 80 : 10);
  return escape;
}

int16_t command(int key) {
  if (key >= '1' && key <= '5') {
    spectrum_range(key - '0');
    return 1;
  }
  if (set_fixed_colour(key)) return 1;
  switch (key) {
    case key_f1:
      help_key();
      break;
    case key_space:
      return (core::graf2 ? cursor_mode() : pause()) ? 0 : 1;
    case key_up:
    case key_down: {
      // follow_scale needs the old step to find the knob it has to erase. Up lowers ys, which
      // raises the shown value: ys 10 shows 55, ys 9 shows 60.
      const int old_ys = analysis::ys;
      if (key == key_up)
        analysis::ys = int16_t(analysis::ys > 1 ? analysis::ys - 1 : analysis::ys);
      else
        analysis::ys = int16_t(analysis::ys + 1 > 20 ? 20 : analysis::ys + 1);
      analysis::setup_linscales();
      follow_scale(old_ys);
      break;
    }
    case key_escape:
      return 0;
    default:
      break;
  }
  return 1;
}

}  // namespace

// Selects the sequencer's map mask register, then enables its four planes. With a plane masked
// off, drawing would lose that colour bit.
void cleanup_vga() {
  outportb(0x3C4, 2);
  outportb(0x3C5, 0x0F);
}

void setup_vga() {}

int16_t process_input() {
  cleanup_vga();
  int16_t result = command(read_key());
  setup_vga();
  return result;
}

}  // namespace ui
