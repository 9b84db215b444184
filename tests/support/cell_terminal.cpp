/*
 * Turns a stream of terminal output into a grid of coloured half cells that pixel() reads back.
 * feed() parses the bytes, sgr() changes the two current colours, and draw() writes them at the
 * cursor and steps right. Cursor and colours last from one feed() to the next, so a colour must be
 * sent before the characters it applies to.
 */
#include "support/cell_terminal.h"

#include <cstddef>

namespace testing_support {

namespace {
constexpr uint32_t ansi[16] = {
    0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000ee, 0xcd00cd, 0x00cdcd, 0xe5e5e5,
    0x7f7f7f, 0xff0000, 0x00ff00, 0xffff00, 0x5c5cff, 0xff00ff, 0x00ffff, 0xffffff,
};
constexpr uint32_t levels[6] = {0, 95, 135, 175, 215, 255};
}  // namespace

// Entries 16 to 231 are a 6x6x6 cube with red as the highest digit: 208 leaves 192, so levels 5,
// 2, 0 and 0xff8700. Greys follow, from 8 at 232 to 238 at 255.
uint32_t xterm_colour(int i) {
  if (i < 16) return ansi[i];
  if (i < 232) {
    i -= 16;
    return levels[i / 36] << 16 | levels[i / 6 % 6] << 8 | levels[i % 6];
  }
  uint32_t g = static_cast<uint32_t>(8 + 10 * (i - 232));
  return g << 16 | g << 8 | g;
}

CellTerminal::CellTerminal(int columns, int rows)
    : columns_(columns), rows_(rows), halves_(static_cast<std::size_t>(columns) * rows * 2, 0) {}

uint32_t CellTerminal::pixel(int column, int row, bool lower) const {
  return halves_[(static_cast<std::size_t>(row) * columns_ + column) * 2 + (lower ? 1 : 0)];
}

// A half block shows foreground above background, a space background in both halves. Outside the
// grid nothing is stored or counted.
void CellTerminal::draw(bool half_block) {
  if (column_ < columns_ && row_ < rows_) {
    std::size_t i = (static_cast<std::size_t>(row_) * columns_ + column_) * 2;
    halves_[i] = half_block ? fg_ : bg_;
    halves_[i + 1] = bg_;
    ++cells_drawn_;
  }
  if (column_ < columns_ - 1) ++column_;  // no wrap: the last column is overwritten
}

void CellTerminal::sgr(const std::vector<int>& p) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    int c = p[i];
    if ((c == 38 || c == 48) && i + 1 < p.size()) {
      uint32_t colour = 0;
      if (p[i + 1] == 2 && i + 4 < p.size()) {
        colour = static_cast<uint32_t>(p[i + 2] << 16 | p[i + 3] << 8 | p[i + 4]);
        // With the loop's own step this passes all five parameters, so r, g and b are not read
        // again as codes.
        i += 4;
      } else if (p[i + 1] == 5 && i + 2 < p.size()) {
        colour = xterm_colour(p[i + 2]);
        i += 2;
      }
      (c == 38 ? fg_ : bg_) = colour;
    } else if (c == 0) {
      fg_ = 0xe5e5e5;
      bg_ = 0;
    } else if (c >= 30 && c <= 37) {
      fg_ = ansi[c - 30];
    } else if (c >= 90 && c <= 97) {
      fg_ = ansi[c - 90 + 8];
    } else if (c >= 40 && c <= 47) {
      bg_ = ansi[c - 40];
    } else if (c >= 100 && c <= 107) {
      bg_ = ansi[c - 100 + 8];
    }
  }
}

void CellTerminal::feed(std::string_view b) {
  for (std::size_t i = 0; i < b.size();) {
    unsigned char c = static_cast<unsigned char>(b[i]);
    if (c == 0x1b && i + 1 < b.size() && b[i + 1] == '[') {
      std::size_t j = i + 2;
      bool private_mode = j < b.size() && b[j] == '?';
      if (private_mode) ++j;
      // Starts with one zero, so ESC [ m resets the colours and p[0] always exists.
      std::vector<int> p(1, 0);
      while (j < b.size() && ((b[j] >= '0' && b[j] <= '9') || b[j] == ';')) {
        if (b[j] == ';')
          p.push_back(0);
        else
          p.back() = p.back() * 10 + (b[j] - '0');
        ++j;
      }
      // No partial sequence is kept between calls: one cut off here is dropped.
      if (j >= b.size()) return;
      char final_byte = b[j];
      i = j + 1;
      if (private_mode) continue;
      if (final_byte == 'H') {
        // Sent from 1, kept from 0; a missing or zero position counts as 1.
        row_ = (p.size() > 0 && p[0] > 0 ? p[0] : 1) - 1;
        column_ = (p.size() > 1 && p[1] > 0 ? p[1] : 1) - 1;
      } else if (final_byte == 'J' && p[0] == 2) {
        for (uint32_t& h : halves_) h = bg_;
      } else if (final_byte == 'm') {
        sgr(p);
      }
      continue;
    }
    if (c == 0xe2 && i + 2 < b.size() && static_cast<unsigned char>(b[i + 1]) == 0x96 &&
        static_cast<unsigned char>(b[i + 2]) == 0x80) {
      draw(true);
      i += 3;
      continue;
    }
    if (c == ' ') draw(false);
    ++i;
  }
}

}  // namespace testing_support
