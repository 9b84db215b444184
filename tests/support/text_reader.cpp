/*
 * Recognises text in a picture by comparing each character cell with the glyphs of printable ASCII
 * until one fits exactly. The caller's lit function is the sole access to the picture.
 */
#include "support/text_reader.h"

#include <cstdint>

#include "pc/font.h"
#include "pc/text_screen.h"

namespace testing_support {

namespace {

bool cell_shows(const std::function<bool(int, int)>& lit, int left, int top, unsigned char c) {
  const uint8_t* glyph = pc::font_glyph(c);
  // Each glyph byte covers two screen rows, its top bit being the leftmost pixel; one differing
  // pixel, lit or unlit, rejects the character.
  for (int y = 0; y < pc::text_cell_height; ++y)
    for (int x = 0; x < pc::text_cell_width; ++x)
      if (lit(left + x, top + y) != ((glyph[y / 2] & (0x80 >> x)) != 0)) return false;
  return true;
}

}  // namespace

std::vector<std::string> read_text_page(const std::function<bool(int x, int y)>& lit) {
  std::vector<std::string> rows;
  for (int row = 0; row < pc::text_rows; ++row) {
    std::string text;
    for (int column = 0; column < pc::text_columns; ++column) {
      const int left = column * pc::text_cell_width, top = pc::text_top + row * pc::text_cell_height;
      char read = '?';
      for (int c = 32; c < 127; ++c)
        if (cell_shows(lit, left, top, static_cast<unsigned char>(c))) {
          read = static_cast<char>(c);
          break;
        }
      text += read;
    }
    // In a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  return rows;
}

std::string joined(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& row : rows) out += row + "\n";
  return out;
}

}  // namespace testing_support
