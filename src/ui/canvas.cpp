/*
 * Draws into an array of one byte per pixel, from which rectangles are copied out as stored
 * images. Shapes, text and patterns all end in pixel(), which drops points outside the canvas, so
 * callers may draw past an edge. Text is spaced by the inked columns of each glyph, and
 * text_width() follows the same rule as text(), so a measured width holds when scale and gap are
 * the same.
 */
#include "ui/canvas.h"

#include <cstdlib>

#include "pc/font.h"

namespace ui::art {

namespace {

// Leftmost and rightmost inked columns of a glyph; (8, -1) when blank.
void inked_columns(unsigned char c, int& first, int& last) {
  const uint8_t* rows = pc::font_glyph(c);
  first = pc::glyph_size;
  last = -1;
  for (int r = 0; r < pc::glyph_size; ++r)
    for (int col = 0; col < pc::glyph_size; ++col)
      if (rows[r] & (0x80 >> col)) {
        if (col < first) first = col;
        if (col > last) last = col;
      }
}

constexpr int blank_width = 3;

// Setting bit 0x20 turns capitals into small letters, so 'C' and 'c' both give 12.
int hex_value(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

}  // namespace

Canvas::Canvas(int width, int height, int ground)
    : width_(width),
      height_(height),
      pixels_(std::size_t(width) * std::size_t(height), (unsigned char)ground) {}

int Canvas::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
}

void Canvas::pixel(int x, int y, int colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  // Only the low four bits are kept, giving colours 0 to 15.
  pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)] = (unsigned char)(colour & 15);
}

void Canvas::fill(int left, int top, int right, int bottom, int colour) {
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) pixel(x, y, colour);
}

void Canvas::hline(int x1, int x2, int y, int colour) { fill(x1, y, x2, y, colour); }
void Canvas::vline(int x, int y1, int y2, int colour) { fill(x, y1, x, y2, colour); }

void Canvas::line(int x1, int y1, int x2, int y2, int colour) {
  int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  // Bresenham's method: err tracks the distance from the ideal line, and one doubled copy decides
  // both steps, so x and y can move together. From (0,0) to (3,1) it marks (0,0), (1,0), (2,1) and
  // (3,1).
  int err = dx + dy;
  for (;;) {
    pixel(x1, y1, colour);
    if (x1 == x2 && y1 == y2) return;
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x1 += sx;
    if (e2 <= dx) err += dx, y1 += sy;
  }
}

void Canvas::raised(int left, int top, int right, int bottom, int face) {
  fill(left, top, right, bottom, face);
  hline(left, right, top, 15);
  vline(left, top, bottom, 15);
  // The dark edges start one pixel in, so the lower left and upper right corners stay white.
  hline(left + 1, right, bottom, 8);
  vline(right, top + 1, bottom, 8);
}

int Canvas::text_width(std::string_view text, int sx, int gap) const {
  int width = 0;
  for (unsigned char c : text) {
    int first, last;
    inked_columns(c, first, last);
    width += (last < first ? blank_width : last - first + 1) * sx + gap;
  }
  // The gap after the last glyph is taken off: inked widths 5 and 3 with gap 2 give 7 + 5 - 2 =
  // 10.
  return text.empty() ? 0 : width - gap;
}

void Canvas::text(int x, int y, std::string_view text, int colour, int sx, int sy, int gap) {
  for (unsigned char c : text) {
    int first, last;
    inked_columns(c, first, last);
    if (last < first) {
      x += blank_width * sx + gap;
      continue;
    }
    const uint8_t* rows = pc::font_glyph(c);
    for (int r = 0; r < pc::glyph_size; ++r)
      for (int col = first; col <= last; ++col)
        if (rows[r] & (0x80 >> col))
          fill(x + (col - first) * sx, y + r * sy, x + (col - first + 1) * sx - 1, y + (r + 1) * sy - 1,
               colour);
    x += (last - first + 1) * sx + gap;
  }
}

void Canvas::outlined_text(int x, int y, std::string_view text, int colour, int outline, int sx, int sy,
                           int gap) {
  // Eight copies shifted by one pixel form the outline; the text itself must come last or they
  // would cover it.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx || dy) this->text(x + dx, y + dy, text, outline, sx, sy, gap);
  this->text(x, y, text, colour, sx, sy, gap);
}

pc::ImageBytes Canvas::image(int left, int top, int width, int height) const {
  // Parts of the rectangle beyond the canvas read as colour 0.
  return pc::make_image(width, height, [&](int x, int y) { return at(left + x, top + y); });
}

void pattern(Canvas& canvas, int x, int y, const std::vector<std::string_view>& rows,
             std::string_view legend) {
  // The legend is read in pairs; a character without an entry leaves its pixel untouched.
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      for (std::size_t k = 0; k + 1 < legend.size(); k += 2)
        if (legend[k] == rows[r][c]) canvas.pixel(x + int(c), y + int(r), hex_value(legend[k + 1]));
}

}  // namespace ui::art
