// Peak markers that hold for 60 frames, and the Normal mode's dB readout.
#include <cstdio>

#include "core/state.h"
#include "display/bars.h"
#include "display/colors.h"
#include "pc/graphics.h"
#include "ui/menu_bar.h"

namespace display {

namespace {

constexpr int16_t hold_frames = 60;

void fill_rows(int16_t x1, int16_t x2, int top, int bottom, int colour) {
  setfillstyle(SOLID_FILL, colour);
  bar(x1, top, x2, bottom);
}

// The marker's height above the base line, right-aligned to end at x2.
void readout(int16_t x1, int16_t x2, int16_t s) {
  const int top = ui::meny_on_off ? 85 : 0;
  fill_rows(x1, x2, top, top + 15, 0);
  char text[16];
  std::snprintf(text, sizeof text, "%ddB", (450 - s) / 10);
  setcolor(1);
  settextjustify(RIGHT_TEXT, TOP_TEXT);
  outtextxy(x2, top, text);
  settextjustify(LEFT_TEXT, TOP_TEXT);
}

}  // namespace

namespace {

// The hold of a marker riding 3 rows above a bar's top: m is its row, age its frames held.
void hold_marker_above(int16_t x1, int16_t x2, int16_t s, int16_t& m, int16_t& age, bool with_readout) {
  if (age == hold_frames) {
    if (with_readout) readout(x1, x2, s);
    fill_rows(x1, x2, m - 3, m - 1, 0);
    fill_rows(x1, x2, s - 3, s - 1, peekcolor);
    m = s;
    age = 0;
  } else if (s > m) {
    ++age;
  } else {
    if (with_readout) readout(x1, x2, s);
    fill_rows(x1, x2, s - 3, s - 1, peekcolor);
    m = s;
    age = 0;
  }
}

}  // namespace

void maxpeek(int16_t x1, int16_t x2, int16_t n) {
  hold_marker_above(x1, x2, core::stolpe[n], maxpeek_array[n], h_age[n], true);
}

void maxpeek5(int16_t x1, int16_t x2, int16_t n) {
  const int16_t s = core::stolpe[n];
  int16_t& m = maxpeek_array[n];
  if (h_age[n] == hold_frames) {
    fill_rows(x1, x2, m + 1, m + 3, 0);
    fill_rows(x1, x2, s + 1, s + 3, peekcolor);
    m = s;
    h_age[n] = 0;
  } else if (s < m) {
    ++h_age[n];
  } else {
    fill_rows(x1, x2, s + 1, s + 3, peekcolor);
    m = s;
    h_age[n] = 0;
  }
}

void maxpeek3(int16_t x1, int16_t x2, int16_t n) {
  hold_marker_above(x1, x2, stolpe3[n], maxpeek_array3[n], h_age3[n], false);
}

}  // namespace display
