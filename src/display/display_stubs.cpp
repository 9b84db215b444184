// Placeholder: replaced by the display modes.
#include "display/bars.h"
#include "display/colors.h"
#include "display/grid3d.h"
#include "display/labels.h"
#include "display/ranges.h"
#include "display/voice.h"
#include "display/waveform.h"

namespace display {
// These names are also defined by the real display sources, so a program can link this set or
// those, not both.
int16_t stolpe3[5], old_stolpe[16], maxpeek_array[16], h_age[16], old_stolpe3[5], maxpeek_array3[5], h_age3[5];
int16_t fyll = 2;
void tegnrad(int16_t, int16_t, int16_t, int16_t) {}
void tegnrad3(int16_t, int16_t, int16_t, int16_t) {}
void tegnrad4(int16_t, int16_t, int16_t, int16_t) {}
void tegnrad4b(int16_t, int16_t, int16_t, int16_t) {}
void tegnrad5(int16_t, int16_t, int16_t, int16_t) {}
void maxpeek(int16_t, int16_t, int16_t) {}
void maxpeek3(int16_t, int16_t, int16_t) {}
void maxpeek5(int16_t, int16_t, int16_t) {}
// Leaves the bar arrays at the zeros of static storage, where the real version fills in 450.
void init_display_state() {}
void reset_bars() {}
void map_bars() {}
void draw_normal() {}
void draw_center() {}
void draw_inverse() {}
void draw_bass_center_treble() {}

int16_t old_pixel[512];
int16_t xkoordinat = 50;
void draw_waveform() {}
void draw_voice_column(int16_t, int16_t) {}
void show_graph1_text() {}
void show_graph2_text() {}
void show_graph3_text() {}

int16_t grid_stolpe[50][14];
// These values agree with what the real setup_grid derives from a depth of 10: spacing 150 / 10 =
// 15, and a quarter depth of 2 giving colour marks at rows 4, 6 and 8.
int16_t grid_dybde = 10, grid_y_mellomrom = 15, grid_left = 10;
int16_t grid_farge1 = 4, grid_farge2 = 6, grid_farge3 = 8;
int16_t grid_plot_vanlig = 1, grid_plot_parabel = 0, grid_plot_hyperbel = 0;
int16_t grid_filled = 0, farge = 61;
void grid_update() {}
void tegn_grid() {}
void fill_grid() {}
void setup_grid() {}
void paint_grid_type() {}

int16_t label_farge = 9, stolpe_farge = 0, peek_farge = 9, grid_farge = 1;
int16_t disco = 0, peekcolor = 3;
void set_colors(int, int) {}
void farge_tull() {}

int16_t bar_range = 1;
// Stays all zero because change_bar_ranges does nothing here, so every band names just column 0.
Band band[15];
void change_bar_ranges() {}
}  // namespace display
