/*
 * Routes a left click by what is on screen. With the help panel up, the click closes it; with the
 * menu hidden, it goes to the full-screen colour regions; otherwise it is matched against the
 * menu's boxes. The items themselves are carried out by the mode, slider and settings functions.
 */
#include "ui/menu_commands.h"

#include "core/state.h"
#include "mouse/mouse.h"
#include "ui/colour_regions.h"
#include "ui/freeze.h"
#include "ui/help.h"
#include "ui/menu_bar.h"
#include "ui/menu_items.h"
#include "ui/menu_layout.h"
#include "ui/sliders.h"

namespace ui {

namespace {

using layout::pointer_in;

// Test order matters because the center box overlaps two others: at x 50, row 30 picks normal, row
// 40 inverse and row 50 center.
void first_group() {
  if (pointer_in(layout::freeze))
    frys_graf();
  else if (pointer_in(layout::help))
    show_help();
  else if (pointer_in(layout::normal))
    select_mode(1, layout::normal_lamp);
  else if (pointer_in(layout::inverse))
    select_mode(5, layout::inverse_lamp);
  else if (pointer_in(layout::raw_sinus))
    select_mode(6, layout::raw_sinus_lamp);
  else if (pointer_in(layout::bass_c_treble))
    select_mode(3, layout::bass_c_treble_lamp);
  else if (pointer_in(layout::center))
    select_mode(4, layout::center_lamp);
  else if (pointer_in(layout::window))
    next_window();
}

// The slider boxes either side of the knob (the knob itself takes no click).
bool slider_group() {
  // Knob offsets, two pixels per step. At micvol 50 mic is 20, so columns 375 to 412 lower the
  // volume and 419 to 451 raise it.
  const int scale = 2 * analysis::ys, mic = 2 * (core::micvol / 5), aux = 2 * (core::auxvol / 5);
  if (pointer_in({439 - scale, 17, 451, 36}))
    drag_slider(Slider::scale_up);
  else if (pointer_in({375, 17, 432 - scale, 36}))
    drag_slider(Slider::scale_down);
  else if (pointer_in({375, 38, 392 + mic, 57}))
    drag_slider(Slider::mic_down);
  else if (pointer_in({399 + mic, 38, 451, 57}))
    drag_slider(Slider::mic_up);
  else if (pointer_in({375, 59, 392 + aux, 77}))
    drag_slider(Slider::aux_down);
  else if (pointer_in({399 + aux, 59, 451, 77}))
    drag_slider(Slider::aux_up);
  else
    return false;
  return true;
}

void second_group() {
  // A click taken by a colour region or a slider is not tested against the boxes below.
  if (colour_click_below_menu() || slider_group()) return;
  if (pointer_in(layout::flash))
    choose_flash(Mouse::y);
  else if (pointer_in(layout::voice))
    select_mode(2, layout::voice_lamp);
  else if (pointer_in(layout::grid))
    select_mode(7, layout::grid_lamp);
  else if (pointer_in(layout::exit))
    core::avslutt = 1;
  else if (pointer_in(layout::save))
    save_settings();
  else if (pointer_in(layout::load))
    load_settings();
}

}  // namespace

int16_t mus_meny() {
  if (help_on_off == 1) {
    help_on_off = 0;
    meny_on_off = 0;
    init_meny();
    return 0;
  }
  if (meny_on_off == 0) {
    colour_click_full_screen();
    return 1;
  }
  // Both groups see the same click; their menu boxes do not overlap, so one position cannot pick
  // an item from each.
  first_group();
  second_group();
  // Set last because the click may have switched mode 2 on or off.
  mouse.yLimit(0, core::graf2 && meny_on_off ? 80 : 480);
  return 1;
}

}  // namespace ui
