// The bar state shared by the bar modes: start values, the reset on nullstill
// and the Center and Inverse mappings of the band values.
#include "core/state.h"
#include "display/bars.h"
#include "display/grid3d.h"
#include "ui/menu_bar.h"

namespace display {

int16_t stolpe3[5];
int16_t old_stolpe[16];
int16_t maxpeek_array[16];
int16_t h_age[16];
int16_t old_stolpe3[5];
int16_t maxpeek_array3[5];
int16_t h_age3[5];
int16_t fyll = 2;

void init_display_state() {
  for (int i = 0; i <= 14; ++i) {
    old_stolpe[i] = 450;
    maxpeek_array[i] = 450;
    h_age[i] = 0;
  }
  for (int i = 0; i <= 4; ++i) {
    old_stolpe3[i] = 450;
    maxpeek_array3[i] = 450;
    h_age3[i] = 0;
  }
  // Gives the grid a gentle slope before real rows arrive: row 0 lies at 450 and row 49 at 205.
  for (int r = 0; r < 50; ++r)
    for (int j = 0; j < 14; ++j) grid_stolpe[r][j] = int16_t(450 - 5 * r);
}

// The bases must match the resting rows used by draw_normal, draw_center and draw_inverse, or the
// first bars would be painted from the wrong end.
void reset_bars() {
  const bool menu = ui::meny_on_off != 0;
  int16_t base = 0;
  bool has_base = true;
  if (core::graf4)
    base = menu ? 280 : 240;
  else if (core::graf1)
    base = 450;
  else if (core::graf5)
    base = menu ? 100 : 20;
  else
    has_base = false;
  if (has_base)
    for (int i = 0; i <= 14; ++i) old_stolpe[i] = base;

  if (core::graf3)
    for (int i = 0; i <= 3; ++i) old_stolpe3[i] = 450;
  else
    for (int i = 0; i <= 14; ++i) h_age[i] = 60;

  // An age of 60 equals the peak code's hold time, so the next call moves the marker at once.
  for (int i = 0; i <= 4; ++i) h_age3[i] = 60;
  // With 454 stored, maxpeek and maxpeek3 erase rows 451..453, just under the base.
  for (int i = 0; i <= 14; ++i) maxpeek_array[i] = 454;
  for (int i = 0; i <= 4; ++i) maxpeek_array3[i] = 454;
}

// Works in place, so it must run once on fresh band values, before smoothing. Without the menu,
// 250 becomes 140 in Center and 220 in Inverse, and silence at 450 lands on the base, 240 or 20.
void map_bars() {
  const bool menu = ui::meny_on_off != 0;
  if (core::graf4) {
    const int16_t middle = menu ? 280 : 240;
    for (int n = 1; n <= 14; ++n) core::stolpe[n] = int16_t(middle - (450 - core::stolpe[n]) / 2);
  } else if (core::graf5) {
    const int16_t mirror = menu ? 550 : 470;
    for (int n = 1; n <= 14; ++n) core::stolpe[n] = int16_t(mirror - core::stolpe[n]);
  }
}

}  // namespace display
