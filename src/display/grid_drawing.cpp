// The 3D grid's lines and faces, and the grid type marker of the freeze panel.
#include "display/grid3d.h"
#include "display/grid_depth.h"
#include "mouse/mouse.h"
#include "pc/graphics.h"
#include "ui/bitmaps.h"

namespace display {

namespace {

// Each row back shifts right by grid_left: with 10, row 2 of band index 3 is at 10 + 90 + 20 =
// 120.
int point_x(int r, int j) { return 10 + 30 * j + grid_left * r; }

// Row r's shade where it changes along a line, 0 where the colour carries on.
int shade_change(int r) {
  // A depth of 10 puts the marks at rows 4, 6 and 8. Below a depth of 4 all three marks are 2, and
  // the first test wins.
  if (r == grid_farge1) return 59;
  if (r == grid_farge2) return 60;
  if (r == grid_farge3) return 61;
  return 0;
}

}  // namespace

void tegn_grid() {
  const int depth = grid_rows();
  for (int j = 0; j < 14; ++j) {
    moveto(point_x(0, j), grid_stolpe[0][j]);
    for (int r = 1; r < depth; ++r) {
      // Each line into the depth restarts at the nearest shade, since the one before it ended in a
      // farther one.
      if (r == 1) setcolor(58);
      if (int shade = shade_change(r)) setcolor(shade);
      lineto(point_x(r, j), grid_stolpe[r][j]);
    }
  }
  for (int r = 0; r < depth; ++r) {
    if (r == 0)
      setcolor(58);
    else if (int shade = shade_change(r))
      setcolor(shade);
    moveto(point_x(r, 0), grid_stolpe[r][0]);
    for (int j = 1; j < 14; ++j) lineto(point_x(r, j), grid_stolpe[r][j]);
  }
}

void fill_grid() {
  const int depth = grid_rows();
  setcolor(0);
  farge = 61;
  // Goes from far to near so that nearer faces cover those behind. It starts at depth - 2 because
  // a face also needs row r + 1; a depth of 1 draws nothing.
  for (int r = depth - 2; r >= 0; --r) {
    if (r == grid_farge3) farge = 60;
    if (r == grid_farge2) farge = 59;
    if (r == grid_farge1) farge = 58;
    setfillstyle(SOLID_FILL, farge);
    for (int j = 0; j <= 12; ++j) {
      // The corners run around the face, near edge first, and match point_x while grid_left is 10.
      const int corners[8] = {10 * r + 30 * j + 10,  grid_stolpe[r][j],    10 * r + 30 * j + 40,
                              grid_stolpe[r][j + 1], 10 * r + 30 * j + 50, grid_stolpe[r + 1][j + 1],
                              10 * r + 30 * j + 20,  grid_stolpe[r + 1][j]};
      fillpoly(4, corners);
    }
  }
}

void paint_grid_type() {
  // The cursor is hidden while the panel is painted, so that it does not get mixed into the
  // picture.
  mouse.Hide();
  setfillstyle(SOLID_FILL, 7);
  bar(23, 219, 30, 227);
  bar(63, 219, 70, 227);
  bar(99, 219, 106, 227);
  if (grid_plot_vanlig)
    putimage(23, 219, ui::bitmaps::red_button, COPY_PUT);
  else if (grid_plot_hyperbel)
    putimage(63, 219, ui::bitmaps::red_button, COPY_PUT);
  else if (grid_plot_parabel)
    putimage(99, 219, ui::bitmaps::red_button, COPY_PUT);
  mouse.Show();
}

}  // namespace display
