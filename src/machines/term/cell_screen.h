// The 640 x 480 screen on a grid of character cells: each cell shows two
// pixels, one above the other, as the upper half block (U+2580) in the upper
// pixel's colour over the lower pixel's (a space when both are the same).
//
// The picture is shrunk to the largest 4:3 size the grid holds (cells are
// about twice as tall as wide, so the pixels are about square), centred. Each
// pixel of the shrunk picture is the average colour of the screen pixels it
// covers (a box of 10 x 10 at 80 x 24), so thin lines and text fade instead of
// dropping out; at 640 x 240 cells it is the screen itself.
//
// Only the cells whose colours (as the terminal shows them) changed are sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machines/common/redraw_rows.h"
#include "machines/term/colours.h"

namespace term {

struct Layout {
  int columns = 0;  // the terminal's size in cells
  int rows = 0;
  int width = 0;  // the shrunk picture in pixels (height / 2 cell rows)
  int height = 0;
  int left = 0;  // its first cell, 0-based
  int top = 0;
};

Layout layout_for(int columns, int rows);

class CellScreen {
 public:
  explicit CellScreen(ColourDepth depth);

  // A new terminal size: the next update or redraw clears it and sends every cell.
  void resize(int columns, int rows);
  const Layout& layout() const { return layout_; }

  // Takes the frame's changed rows (and the pointer) into the kept picture and
  // appends what the terminal needs to show it.
  void update(const machine::FrameView& frame, std::string& out);
  // Appends the kept picture whole (after a resize, or the terminal was cleared).
  void redraw(std::string& out);

  // A character cell (1-based, as the terminal reports the mouse) to the
  // screen pixel in the middle of its upper half, false outside the picture (the pixel is then
  // the nearest edge's).
  bool cell_to_screen(int column, int row, int& x, int& y) const;

  // The kept picture (640 x 480, 0xRRGGBB), for tests.
  const std::vector<uint32_t>& picture() const { return picture_; }

 private:
  void shrink_rows(int top, int bottom);  // screen rows -> cells
  void send(std::string& out, bool everything);
  uint32_t box_colour(int x, int y) const;

  ColourDepth depth_;
  Layout layout_;
  bool cleared_ = false;  // the terminal shows our cells_ as sent_
  common::RedrawRows redraw_rows_;
  std::vector<uint32_t> picture_;
  std::vector<int> column_edges_, row_edges_;  // screen pixel bounds of each shrunk pixel
  std::vector<uint32_t> averages_;             // top and bottom colour of each cell
  std::vector<uint32_t> cells_;                // the same quantised
  std::vector<uint32_t> sent_;                 // what the terminal shows
  std::vector<uint8_t> dirty_rows_;            // cell rows to compare
};

}  // namespace term
