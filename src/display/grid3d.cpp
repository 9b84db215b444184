// The 3D grid plot's row store: its update each frame and the derived geometry.
#include "display/grid3d.h"

#include "core/state.h"
#include "display/colors.h"
#include "display/grid_depth.h"
#include "pc/graphics.h"
#include "ui/menu_bar.h"

namespace display {

int16_t grid_stolpe[50][14];
int16_t grid_dybde = 10;
int16_t grid_y_mellomrom = 15;
int16_t grid_left = 10;
int16_t grid_farge1 = 4, grid_farge2 = 6, grid_farge3 = 8;
int16_t grid_plot_vanlig = 1, grid_plot_parabel = 0, grid_plot_hyperbel = 0;
int16_t grid_filled = 0;
int16_t farge = 61;

int grid_rows() {
  if (grid_dybde < 1) return 1;
  if (grid_dybde > 50) return 50;
  return grid_dybde;
}

namespace {

// The bend k(r) of row r by the grid type, tested even, slowing, quickening;
// false when no type is chosen (then no row moves).
bool row_bend(int r, int depth, int& bend) {
  const int curve = r * r / (4 * depth);
  if (grid_plot_vanlig)
    bend = 0;
  else if (grid_plot_parabel)
    bend = curve;
  else if (grid_plot_hyperbel)
    bend = -curve;
  else
    return false;
  return true;
}

}  // namespace

void grid_update() {
  if (ui::meny_on_off) {
    setfillstyle(SOLID_FILL, 0);
    bar(10, 100, 640, 450);
  } else {
    cleardevice();
  }
  for (int n = 1; n <= 14; ++n)
    if (core::stolpe[n] < 330) core::stolpe[n] = 330;

  const int depth = grid_rows();
  for (int r = depth - 1; r >= 1; --r) {
    int bend = 0;
    if (!row_bend(r, depth, bend)) break;
    for (int j = 0; j < 14; ++j) grid_stolpe[r][j] = int16_t(grid_stolpe[r - 1][j] - grid_y_mellomrom + bend);
  }
  for (int j = 0; j < 14; ++j) grid_stolpe[0][j] = core::stolpe[j + 1];
  tegn_grid();
}

void setup_grid() {
  const int depth = grid_rows();
  grid_y_mellomrom = int16_t(150 / depth);
  grid_left = 10;
  set_colors(2, stolpe_farge);
  const int q = depth / 4;
  grid_farge1 = int16_t(q + 2);
  grid_farge2 = int16_t(2 * q + 2);
  grid_farge3 = int16_t(3 * q + 2);
}

}  // namespace display
