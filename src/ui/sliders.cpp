/*
 * Moves the scale, microphone and aux sliders. drag_slider repeats one cycle: step changes and
 * applies the value, move_knob and show_value repaint, and after a delay the fresh pointer
 * position decides whether to go on. follow_scale does the repainting alone when a key has already
 * changed the scale step. Values live in analysis::ys, core::micvol and core::auxvol, and knob
 * positions are derived from them.
 */
#include "ui/sliders.h"

#include <cstdio>

#include "analysis/scales.h"
#include "core/state.h"
#include "mouse/mouse.h"
#include "pc/console.h"
#include "pc/graphics.h"
#include "pc/soundkit.h"
#include "ui/bitmaps.h"
#include "ui/menu_bar.h"
#include "ui/menu_layout.h"

namespace ui {

namespace {

// Takes an int so that a step past the limit is cut back before the value is narrowed.
int16_t limited(int value, int low, int high) {
  return int16_t(value < low ? low : value > high ? high : value);
}

void set_mic() { cMVSetMixerFunction(core::micvol, 64, 5); }
// The one aux volume is sent to two mixer functions, which keeps them equal.
void set_aux() {
  cMVSetMixerFunction(core::auxvol, 64, 3);
  cMVSetMixerFunction(core::auxvol, 64, 10);
}

// Changes the value by one step and applies it; returns the knob's old and new x.
struct KnobMove {
  // Both are equal when the value was already at its limit; move_knob then paints no track.
  int old_x, new_x;
};

KnobMove step(Slider slider) {
  KnobMove move{};
  switch (slider) {
    case Slider::scale_up:
    case Slider::scale_down:
      // Read before ys changes, since the position is computed from it. scale_up lowers ys, which
      // moves the knob right: ys 10 to 9 goes from 416 to 418.
      move.old_x = layout::scale_knob_x();
      analysis::ys = limited(analysis::ys + (slider == Slider::scale_up ? -1 : 1), 1, 21);
      analysis::setup_linscales();
      move.new_x = layout::scale_knob_x();
      break;
    case Slider::mic_down:
    case Slider::mic_up:
      move.old_x = layout::volume_knob_x(core::micvol);
      core::micvol = limited(core::micvol + (slider == Slider::mic_up ? 5 : -5), 0, 100);
      set_mic();
      move.new_x = layout::volume_knob_x(core::micvol);
      break;
    case Slider::aux_down:
    case Slider::aux_up:
      move.old_x = layout::volume_knob_x(core::auxvol);
      core::auxvol = limited(core::auxvol + (slider == Slider::aux_up ? 5 : -5), 0, 100);
      set_aux();
      move.new_x = layout::volume_knob_x(core::auxvol);
      break;
  }
  return move;
}

int knob_y(Slider slider) {
  if (slider == Slider::scale_up || slider == Slider::scale_down) return layout::scale_knob_y;
  return slider == Slider::mic_down || slider == Slider::mic_up ? layout::mic_knob_y : layout::aux_knob_y;
}

// The knob in its new place; the track piece covers what the old one leaves bare.
void move_knob(KnobMove move, int y) {
  // The knob is 7 pixels wide and the track piece 4. Going left from 416 to 414 bares columns 421
  // and 422; the piece covers 419 to 422 and the knob, drawn last, overlaps the rest.
  if (move.new_x > move.old_x)
    putimage(move.old_x, y, bitmaps::pic_button2, COPY_PUT);
  else if (move.new_x < move.old_x)
    putimage(move.old_x + 3, y, bitmaps::pic_button2, COPY_PUT);
  putimage(move.new_x, y, bitmaps::pic_button, COPY_PUT);
}

void show_value(Slider slider) {
  const layout::Box* box = &layout::aux_value;
  int value = core::auxvol;
  if (slider == Slider::scale_up || slider == Slider::scale_down) {
    box = &layout::scale_value;
    value = layout::scale_shown();
  } else if (slider == Slider::mic_down || slider == Slider::mic_up) {
    box = &layout::mic_value;
    value = core::micvol;
  }
  char text[12];
  setfillstyle(SOLID_FILL, 7);
  bar(box->x1, box->y1, box->x2, box->y2);
  setcolor(0);
  settextjustify(LEFT_TEXT, TOP_TEXT);
  std::snprintf(text, sizeof text, "%d", value);
  outtextxy(box->x1, box->y1, text);
}

// At micvol 50 the knob is at 413: a drag down goes on while the pointer is at 412 or less, a drag
// up at 415 or more.
bool still_beyond_knob(Slider slider) {
  const int x = Mouse::x;
  switch (slider) {
    case Slider::scale_up:
      return x >= 436 - 2 * analysis::ys;
    case Slider::scale_down:
      return x <= 436 - 2 * analysis::ys;
    case Slider::mic_down:
      return x <= 392 + 2 * (core::micvol / 5);
    case Slider::mic_up:
      return x >= 395 + 2 * (core::micvol / 5);
    case Slider::aux_down:
      return x <= 392 + 2 * (core::auxvol / 5);
    case Slider::aux_up:
      return x >= 395 + 2 * (core::auxvol / 5);
  }
  return false;
}

}  // namespace

void follow_scale(int old_ys) {
  // Nothing to repaint if the step stayed the same, the bar is hidden or the help panel covers it.
  if (old_ys == analysis::ys || !meny_on_off || help_on_off) return;
  const int old_x = 436 - 2 * old_ys;
  mouse.Hide();
  // Two overlapping track pieces erase the whole 7 pixel knob, whichever way the new one lies.
  putimage(old_x, layout::scale_knob_y, bitmaps::pic_button2, COPY_PUT);
  putimage(old_x + 3, layout::scale_knob_y, bitmaps::pic_button2, COPY_PUT);
  putimage(layout::scale_knob_x(), layout::scale_knob_y, bitmaps::pic_button, COPY_PUT);
  show_value(Slider::scale_up);
  mouse.Show();
}

void drag_slider(Slider slider) {
  for (;;) {
    mouse.Released(0);
    mouse.Hide();
    // Runs before any test of the button, so even a short click moves the slider one step.
    move_knob(step(slider), knob_y(slider));
    show_value(slider);
    mouse.Show();
    delay(50);
    // Refreshes Mouse::x, which still_beyond_knob compares with the knob.
    mouse.Position();
    if (mouse.Released(0) || !still_beyond_knob(slider)) return;
  }
}

}  // namespace ui
