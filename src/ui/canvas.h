// A small off-screen drawing surface for building the stored bitmaps.
#pragma once

#include <string_view>
#include <vector>

#include "pc/image.h"

namespace ui::art {

class Canvas {
 public:
  Canvas(int width, int height, int ground);

  int width() const { return width_; }
  int height() const { return height_; }
  int at(int x, int y) const;
  void pixel(int x, int y, int colour);
  void fill(int left, int top, int right, int bottom, int colour);  // inclusive
  void hline(int x1, int x2, int y, int colour);
  void vline(int x, int y1, int y2, int colour);
  void line(int x1, int y1, int x2, int y2, int colour);
  // A raised face: white upper and left edge, dark grey lower and right edge.
  void raised(int left, int top, int right, int bottom, int face);

  // Proportional text from the 8x8 font: each glyph takes its own inked width
  // plus `gap` pixels; a blank takes 3. Each font pixel becomes sx x sy pixels.
  int text_width(std::string_view text, int sx = 1, int gap = 1) const;
  void text(int x, int y, std::string_view text, int colour, int sx = 1, int sy = 1, int gap = 1);
  // The same text with a one-pixel outline all round.
  void outlined_text(int x, int y, std::string_view text, int colour, int outline, int sx = 1, int sy = 1,
                     int gap = 2);

  // The rectangle of the canvas as a stored image.
  pc::ImageBytes image(int left, int top, int width, int height) const;
  pc::ImageBytes image() const { return image(0, 0, width_, height_); }

 private:
  int width_, height_;
  std::vector<unsigned char> pixels_;
};

// Draws a small picture from rows of characters: each character is looked up
// in `legend` ("K0W15..." pairs: character, then colour as a hex digit).
void pattern(Canvas& canvas, int x, int y, const std::vector<std::string_view>& rows,
             std::string_view legend);

}  // namespace ui::art
