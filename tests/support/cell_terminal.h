// A terminal just large enough to read back what a half-block picture sent:
// cursor moves (ESC [ row ; col H), clears (ESC [ 2 J), colours (ESC [ ... m
// in 24-bit, 256 or 16 colours) and the two characters drawn (the upper half
// block and the space). Everything else is skipped.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace testing_support {

class CellTerminal {
 public:
  CellTerminal(int columns, int rows);
  void feed(std::string_view bytes);
  // The colour (0xRRGGBB; palette entries as xterm shows them) of the upper
  // or lower half of cell (column, row), 0-based.
  uint32_t pixel(int column, int row, bool lower) const;
  int cells_drawn() const { return cells_drawn_; }

 private:
  void sgr(const std::vector<int>& p);
  void draw(bool half_block);

  int columns_, rows_;
  std::vector<uint32_t> halves_;  // two per cell
  int column_ = 0, row_ = 0;
  uint32_t fg_ = 0xe5e5e5, bg_ = 0;
  int cells_drawn_ = 0;
};

// xterm's colour of a 256-colour palette entry.
uint32_t xterm_colour(int index);

}  // namespace testing_support
