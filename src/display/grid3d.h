// The 3D grid plot.
#pragma once

#include <cstdint>

namespace display {

extern int16_t grid_stolpe[50][14];
extern int16_t grid_dybde;
extern int16_t grid_y_mellomrom;
extern int16_t grid_left;
extern int16_t grid_farge1, grid_farge2, grid_farge3;
extern int16_t grid_plot_vanlig, grid_plot_parabel, grid_plot_hyperbel;
extern int16_t grid_filled;
extern int16_t farge;

// Frame loop, grid mode: clear, limit core::stolpe, move the rows back, draw.
void grid_update();
void tegn_grid();
void fill_grid();
void setup_grid();
void paint_grid_type();

}  // namespace display
