// The static texts of the display modes: bar names with the dot grid, the
// Voice Analyzer axis and the three band names.
#include "display/labels.h"

#include "core/state.h"
#include "display/ranges.h"
#include "pc/graphics.h"
#include "ui/menu_bar.h"

namespace display {

namespace {

constexpr int label_x[14] = {15, 59, 103, 147, 191, 235, 279, 323, 368, 412, 456, 500, 544, 587};
// Range 2's first two labels are longer and start further left.
constexpr int range2_label_x[2] = {5, 49};

constexpr const char* range_labels[5][14] = {
    {"43Hz", "86Hz", "200Hz", "350Hz", "530Hz", "620Hz", "700Hz", "800Hz", "1.2K", "1.7K", "2.2K", "5.5K",
     "6.5K", "10KHz"},
    {"830Hz", "960Hz", "1.1K", "1.2K", "1.3K", "1.5K", "1.6K", "1.7", "1.9K", "2KHz", "2.1K", "2.3K", "2.4K",
     "2.5K"},
    {"43Hz", "86Hz", "150Hz", "190Hz", "260Hz", "300Hz", "370Hz", "400Hz", "470Hz", "520Hz", "580Hz", "620Hz",
     "690Hz", "730Hz"},
    {"43Hz", "86Hz", "150Hz", "190Hz", "260Hz", "300Hz", "430Hz", "520Hz", "580Hz", "800Hz", "1.2K", "1.8K",
     "2.5K", "5KHz"},
    {"43Hz", "86Hz", "180Hz", "370Hz", "520Hz", "1KHz", "2KHz", "5KHz", "1KHz", "520Hz", "370Hz", "180Hz",
     "86Hz", "43Hz"},
};

struct Placed {
  int x;
  const char* text;
};

constexpr Placed voice_axis[10] = {{55, "1KHz"},  {110, "2KHz"}, {164, "3KHz"}, {224, "4KHz"},
                                   {286, "5KHz"}, {345, "6KHz"}, {403, "7KHz"}, {458, "8KHz"},
                                   {516, "9KHz"}, {570, "10KHz"}};
constexpr Placed band_names[3] = {{95, "BASS"}, {297, "CENTER"}, {507, "TREBLE"}};

void text_style() {
  setcolor(1);
  settextjustify(LEFT_TEXT, TOP_TEXT);
}

// The 14 labels of the current range at row y; the top row of range 5 names
// bar 9 "1K".
void bar_labels(int y, bool top_row) {
  if (bar_range < 1 || bar_range > 5) return;
  for (int n = 0; n < 14; ++n) {
    int x = label_x[n];
    if (bar_range == 2 && n < 2) x = range2_label_x[n];
    const char* text = range_labels[bar_range - 1][n];
    if (top_row && bar_range == 5 && n == 8) text = "1K";
    outtextxy(x, y, text);
  }
}

}  // namespace

void show_graph1_text() {
  const bool menu = ui::meny_on_off != 0;
  core::nullstill = 1;
  setfillstyle(SOLID_FILL, 0);
  bar(0, menu ? 80 : 0, 640, 480);
  const int dots_top = menu ? 110 : 20;
  for (int j = 0; j <= 13; ++j)
    for (int i = 0; i <= 14; ++i) putpixel(2 + 45 * j, dots_top + 30 * i, 4);
  text_style();
  bar_labels(460, false);
  if (!core::graf1) bar_labels(menu ? 87 : 8, true);
}

void show_graph2_text() {
  text_style();
  for (const Placed& p : voice_axis) outtextxy(p.x, 460, p.text);
}

void show_graph3_text() {
  text_style();
  for (const Placed& p : band_names) outtextxy(p.x, 460, p.text);
}

const char* const* bar_labels(int range) {
  return range >= 1 && range <= 5 ? range_labels[range - 1] : nullptr;
}

}  // namespace display
