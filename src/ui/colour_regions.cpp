/*
 * Turns a click position into a step of one of four colours. Each region is a band of rows across
 * the screen, and a band can be closed for graph types that lack the part it stands for. The first
 * open band that holds the pointer wins, and step_colour() passes the new choice to the display at
 * once.
 */
#include "ui/colour_regions.h"

#include "core/state.h"
#include "display/colors.h"
#include "ui/menu_layout.h"

namespace ui {

namespace {

// Next of the eleven colour choices, applied to the region's colour register.
void step_colour(int16_t& choice, int reg) {
  // Runs from 0 to 10 and then back to 0.
  choice = int16_t(choice >= 10 ? 0 : choice + 1);
  display::set_colors(reg, choice);
}

void labels() { step_colour(display::label_farge, 1); }
void bars() { step_colour(display::stolpe_farge, 2); }
void peaks() { step_colour(display::peek_farge, 3); }
void bottom() { step_colour(display::grid_farge, 4); }

bool voice() { return core::graf2 != 0; }
// Voice Analyzer, Raw Sinus and 3D Grid Plot draw neither dot grid nor top labels.
bool without_bar_labels() { return core::graf2 || core::graf6 || core::graf7; }
bool without_peaks() { return without_bar_labels() || core::graf4; }

// These rows take clicks in each graph type, unlike the label rows at the top.
constexpr layout::Box label_strip{0, 455, 640, 465};

}  // namespace

void colour_click_full_screen() {
  using layout::pointer_in;
  if (pointer_in(label_strip) || (pointer_in({0, 0, 640, 19}) && !without_bar_labels()))
    labels();
  else if (pointer_in({0, 200, 640, 454}) && !voice())
    bars();
  else if (pointer_in({0, 20, 640, 199}) && !without_peaks())
    peaks();
  else if (pointer_in({0, 466, 640, 480}) && !without_bar_labels())
    bottom();
}

bool colour_click_below_menu() {
  using layout::pointer_in;
  // Row 200 is named by both the bar and the peak band; testing bars first gives it to them.
  if (pointer_in({0, 200, 640, 450}) && !voice())
    bars();
  else if (pointer_in({0, 466, 640, 480}) && !without_bar_labels())
    bottom();
  else if (pointer_in({0, 95, 640, 200}) && !without_peaks())
    peaks();
  else if (pointer_in(label_strip) || (pointer_in({0, 80, 640, 94}) && !without_bar_labels()))
    labels();
  else
    return false;
  return true;
}

}  // namespace ui
