/*
 * Computes the reading at one spectrum bin, marks the bin with a vertical line and prints the
 * reading. highlight() fills amp, db, phase and global_x, and readout_texts() formats the first
 * three, so a bin must be highlighted before update_display() shows it. Line and text are drawn
 * with the mouse pointer hidden.
 */
#include "ui/cursor.h"

#include <cmath>
#include <cstdio>

#include "analysis/buffers.h"
#include "analysis/fft.h"
#include "analysis/scales.h"
#include "core/fixed_settings.h"
#include "mouse/mouse.h"
#include "pc/graphics.h"

namespace ui {

int16_t global_x = 1;
double amp = 0, db = 0, phase = 0;

namespace {

constexpr int columns = 639;
constexpr double pi = 3.14159265358979323846;

double bin_frequency(int16_t bin) { return double(bin) * core::SampleRate / core::fftlen; }

// Colour `above` from row 150 to the trace, colour 15 from the trace to the base line.
void cursor_line(int16_t bin, int above) {
  int m = cursor_column(bin);
  int x = m + 1;
  mouse.Hide();
  setcolor(above);
  line(x, 150, x, analysis::lasty[m]);
  setcolor(15);
  line(x, analysis::lasty[m], x, 450);
  mouse.Show();
}

}  // namespace

// Finds the first column whose entry reaches the bin, then the next one that is not -1, and takes
// their middle: entries 0, -1, -1, 1, -1, -1, 2 give columns 3 and 6 for bin 1, so 4.
int cursor_column(int16_t bin) {
  int i = 0;
  while (i < columns && analysis::x[i] < bin) ++i;
  if (i == columns) i = columns - 1;
  int j = i + 1;
  while (j < columns - 1 && analysis::x[j] == -1) ++j;
  return i == 0 ? 0 : (i + j) / 2;
}

void highlight(int16_t bin) {
  int at = analysis::BitReversed[bin];
  double re = analysis::fftdata[at], im = analysis::fftdata[at + 1];
  amp = std::sqrt(re * re + im * im) / 32768.0 * std::sqrt(bin_frequency(bin) / core::ref_freq);
  // The logarithm of 0 is not finite, so -100 db stands in for it. Bin 0 lands here too, as its
  // frequency of 0 makes amp 0.
  if (amp != 0) {
    phase = std::atan2(im, re) * 180.0 / pi;
    db = 20.0 * std::log10(amp);
  } else {
    phase = 0;
    db = -100.0;
  }
  cursor_line(bin, 7);
  global_x = int16_t(cursor_column(bin) + 1);
}

// Only the part above the trace turns to colour 0; the part below is 15 in both cases.
void dehighlight(int16_t bin) { cursor_line(bin, 0); }

std::array<std::string, 4> readout_texts(int16_t bin) {
  char text[4][64];
  std::snprintf(text[0], sizeof text[0], " Freq: %7.5lg Hz ", bin_frequency(bin));
  std::snprintf(text[1], sizeof text[1], "  Amp: %7.5lg   ", amp);
  std::snprintf(text[2], sizeof text[2], "       %7.5lg db ", db);
  std::snprintf(text[3], sizeof text[3], "Phase: %7.4lg deg. ", phase);
  return {text[0], text[1], text[2], text[3]};
}

void update_display(int16_t bin) {
  const int x[4] = {10, 190, 270, 470};
  const std::array<std::string, 4> texts = readout_texts(bin);
  mouse.Hide();
  settextjustify(LEFT_TEXT, TOP_TEXT);
  setcolor(57);
  setfillstyle(SOLID_FILL, 0);
  // Clears the old text first, as outtextxy draws only the glyph pixels.
  bar(3, 82, 637, 93);
  for (int i = 0; i < 4; ++i) outtextxy(x[i], 82, texts[i].c_str());
  mouse.Show();
}

}  // namespace ui
