/*
 * Keeps one page of character cells that console text is typed into, and draws it as colour
 * indices. text_write passes characters one by one to put, which moves the cursor, wraps and
 * scrolls, and then raises the version once for the whole text. Drawing reads the page without
 * changing it. The mode flag is only stored here: neither writing nor drawing checks it.
 */
#include "pc/text_screen.h"

#include <algorithm>

#include "pc/font.h"

namespace pc {

namespace {

constexpr int tab_width = 8;

bool text_mode = true;
uint64_t version = 0;

void scroll_up(TextPage& page) {
  TextCell* cells = &page.cells[0][0];
  // The ranges overlap, but a forward copy to a lower address is well defined: rows 1 to 24 land
  // on rows 0 to 23.
  std::copy(cells + text_columns, cells + text_rows * text_columns, cells);
  std::fill(cells + (text_rows - 1) * text_columns, cells + text_rows * text_columns, TextCell{});
}

void line_feed(TextPage& page) {
  if (page.cursor_row + 1 < text_rows) {
    ++page.cursor_row;
  } else {
    scroll_up(page);
  }
}

void put(TextPage& page, char c) {
  switch (c) {
    case '\n':  // a C text stream's newline: to the start of the next line
      page.cursor_column = 0;
      line_feed(page);
      return;
    case '\r':
      page.cursor_column = 0;
      return;
    case '\b':
      page.cursor_column = std::max(0, page.cursor_column - 1);
      return;
    case '\t':
      // At least one space is written, so column 5 goes to 8 and column 8 goes on to 16.
      do put(page, ' ');
      while (page.cursor_column % tab_width != 0);
      return;
    case '\a':
      return;
    default:
      break;
  }
  // The wrap waits for the next printing character. After column 79 is filled the cursor rests at
  // 80, so a newline then adds no extra blank line and a full bottom row does not scroll early.
  if (page.cursor_column >= text_columns) {
    page.cursor_column = 0;
    line_feed(page);
  }
  page.cells[page.cursor_row][page.cursor_column++] =
      TextCell{static_cast<uint8_t>(c), text_default_attribute};
}

}  // namespace

TextPage& text_page() {
  static TextPage page;
  return page;
}

void text_write(std::string_view text) {
  TextPage& page = text_page();
  for (char c : text) put(page, c);
  ++version;
}

void text_clear() {
  text_page() = TextPage{};
  ++version;
}

uint64_t text_page_version() { return version; }

bool in_text_mode() { return text_mode; }
void set_text_mode(bool text) { text_mode = text; }

namespace {
void draw_cell(unsigned char character, uint8_t ink, uint8_t paper, int left, int top,
               uint8_t pixels[screen_height][screen_width]) {
  const uint8_t* glyph = font_glyph(character);
  for (int y = 0; y < text_cell_height; ++y) {
    const uint8_t bits = glyph[y / 2];
    uint8_t* out = &pixels[top + y][left];
    for (int x = 0; x < text_cell_width; ++x) out[x] = (bits & (0x80 >> x)) != 0 ? ink : paper;
  }
}
}  // namespace

void render_text_page(const TextPage& page, uint8_t pixels[screen_height][screen_width]) {
  std::fill(&pixels[0][0], &pixels[0][0] + screen_height * screen_width, uint8_t{0});
  for (int row = 0; row < text_rows; ++row) {
    for (int column = 0; column < text_columns; ++column) {
      const TextCell& cell = page.cells[row][column];
      // Bit 7 of the attribute is left out, so 0x9F draws ink 15 on paper 1.
      draw_cell(cell.character, cell.attribute & 15, (cell.attribute >> 4) & 7, column * text_cell_width,
                text_top + row * text_cell_height, pixels);
    }
  }
}

void render_text_line(std::string_view text, int top, uint8_t ink,
                      uint8_t pixels[screen_height][screen_width]) {
  if (top < 0 || top + text_cell_height > screen_height) return;
  for (std::size_t i = 0; i < text.size() && i < std::size_t(text_columns); ++i)
    draw_cell(static_cast<unsigned char>(text[i]), ink, 0, int(i) * text_cell_width, top, pixels);
}

}  // namespace pc
