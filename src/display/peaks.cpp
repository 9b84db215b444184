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

void maxpeek(int16_t x1, int16_t x2, int16_t n) {
  const int16_t s = core::stolpe[n];
  int16_t& m = maxpeek_array[n];
  if (h_age[n] == hold_frames) {
    readout(x1, x2, s);
    fill_rows(x1, x2, m - 3, m - 1, 0);
    fill_rows(x1, x2, s - 3, s - 1, peekcolor);
    m = s;
    h_age[n] = 0;
  } else if (s > m) {
    ++h_age[n];
  } else {
    readout(x1, x2, s);
    fill_rows(x1, x2, s - 3, s - 1, peekcolor);
    m = s;
    h_age[n] = 0;
  }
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
  const int16_t s = stolpe3[n];
  int16_t& m = maxpeek_array3[n];
  if (h_age3[n] == hold_frames) {
    fill_rows(x1, x2, m - 3, m - 1, 0);
    fill_rows(x1, x2, s - 3, s - 1, peekcolor);
    m = s;
    h_age3[n] = 0;
  } else if (s > m) {
    ++h_age3[n];
  } else {
    fill_rows(x1, x2, s - 3, s - 1, peekcolor);
    m = s;
    h_age3[n] = 0;
  }
}

}  // namespace display
