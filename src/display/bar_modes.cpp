// The smoothing and drawing of each bar mode.
#include "core/state.h"
#include "display/bars.h"
#include "ui/menu_bar.h"

namespace display {

namespace {

// Bars repeat every 45 columns and are 40 wide, leaving a gap of 5: bar 1 covers 5..44, bar 2
// covers 50..89 and bar 14 covers 590..629.
int16_t bar_left(int n) { return int16_t(5 + 45 * (n - 1)); }
int16_t bar_right(int n) { return int16_t(44 + 45 * (n - 1)); }
int16_t band_left(int n) { return int16_t(10 + 210 * (n - 1)); }
int16_t band_right(int n) { return int16_t(200 + 210 * (n - 1)); }

// A bar whose end moves down the screen: a slow sink for small drops, `fall`
// rows a frame for large ones, never below `floor`; growth of less than `jump`
// rows is shown one row a frame.
int16_t smooth_rising_bar(int16_t s, int16_t o, int16_t fall, int16_t floor, int16_t jump) {
  // Rows count downward, so s > o is a drop. With o = 300 and fall = 15, s = 303 gives 301 and s =
  // 400 gives 315.
  if (s > o && !core::nullstill) {
    s = int16_t(s - o < 5 ? o + 1 : o + fall);
    if (s > floor) s = floor;
  } else if (s != floor && o - s < jump) {
    // With o = 300 and jump = 10, s = 295 gives 299, while s = 280 is shown at once. The floor
    // test keeps a silent bar from being lifted off its base.
    s = int16_t(o - 1);
  }
  return s;
}

}  // namespace

void draw_normal() {
  for (int n = 1; n <= 14; ++n) {
    const int16_t o = old_stolpe[n];
    const int16_t s = smooth_rising_bar(core::stolpe[n], o, 15, 450, 10);
    // The smoothed row is stored back because maxpeek reads it from core::stolpe.
    core::stolpe[n] = s;
    tegnrad(bar_left(n), bar_right(n), s, o);
    maxpeek(bar_left(n), bar_right(n), int16_t(n));
  }
}

void draw_center() {
  const bool menu = ui::meny_on_off != 0;
  // The base is half of the 560 or 480 that tegnrad4 and tegnrad4b mirror about, so the two halves
  // meet there.
  const int16_t base = menu ? 280 : 240;
  for (int n = 1; n <= 14; ++n) {
    const int16_t o = old_stolpe[n];
    const int16_t s = smooth_rising_bar(core::stolpe[n], o, 14, base, 5);
    core::stolpe[n] = s;
    if (menu)
      tegnrad4(bar_left(n), bar_right(n), s, o);
    else
      tegnrad4b(bar_left(n), bar_right(n), s, o);
  }
}

void draw_inverse() {
  const int16_t top = ui::meny_on_off ? 100 : 20;
  for (int n = 1; n <= 14; ++n) {
    const int16_t o = old_stolpe[n];
    int16_t s = core::stolpe[n];
    if (s < o && !core::nullstill) {
      // Inverse bars hang from the top, so a smaller row is the drop: from o = 200, s = 195 gives
      // 199 and s = 150 gives 185. Growth is shown at once.
      s = int16_t(o - s < 10 ? o - 1 : o - 15);
      if (s < top) s = top;
    }
    core::stolpe[n] = s;
    tegnrad5(bar_left(n), bar_right(n), s, o);
    maxpeek5(bar_left(n), bar_right(n), int16_t(n));
  }
}

void draw_bass_center_treble() {
  // Each wide bar is the mean row of its bands; 450, 450, 450 and 250 in bands 1..4 give 400.
  int16_t sum = 0;
  for (int n = 1; n <= 4; ++n) sum = int16_t(sum + core::stolpe[n]);
  stolpe3[1] = int16_t(sum / 4);
  sum = 0;
  for (int n = 5; n <= 9; ++n) sum = int16_t(sum + core::stolpe[n]);
  stolpe3[2] = int16_t(sum / 5);
  sum = 0;
  for (int n = 10; n <= 14; ++n) sum = int16_t(sum + core::stolpe[n]);
  stolpe3[3] = int16_t(sum / 5);

  for (int n = 1; n <= 3; ++n) stolpe3[n] = smooth_rising_bar(stolpe3[n], old_stolpe3[n], 8, 450, 10);
  for (int n = 1; n <= 3; ++n) {
    tegnrad3(band_left(n), band_right(n), stolpe3[n], old_stolpe3[n]);
    maxpeek3(band_left(n), band_right(n), int16_t(n));
  }
}

}  // namespace display
