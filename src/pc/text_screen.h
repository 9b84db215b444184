// The text screen of the stand-in PC: an 80 x 25 page of characters and
// attributes that console output writes to like the BIOS teletype (CR, LF,
// backspace, tab, scrolling at the bottom), and the video mode the display
// adapter is in. The page is drawn with the 8 x 8 font doubled in height
// (8 x 16 cells, rows 40 to 439 of the 640 x 480 screen).
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/screen.h"

namespace pc {

constexpr int text_columns = 80;
constexpr int text_rows = 25;
constexpr int text_cell_width = 8;
constexpr int text_cell_height = 16;
constexpr int text_top = (screen_height - text_rows * text_cell_height) / 2;
constexpr uint8_t text_default_attribute = 0x07;  // light grey on black

struct TextCell {
  uint8_t character = ' ';
  uint8_t attribute = text_default_attribute;
};

struct TextPage {
  TextCell cells[text_rows][text_columns];
  int cursor_row = 0;
  int cursor_column = 0;
};

// The PC's one text page.
TextPage& text_page();
// Writes text at the cursor, scrolling the page up when it runs off the bottom.
void text_write(std::string_view text);
void text_clear();
// Changes with every change of the page (to redraw only when needed).
uint64_t text_page_version();

// The adapter's mode: text at power-on; graphics from initgraph or a picture
// viewer until closegraph or the viewer's return to text.
bool in_text_mode();
void set_text_mode(bool text);

// The page as 640 x 480 colour indices (the attributes' nibbles), shown in
// the standard colours.
void render_text_page(const TextPage& page, uint8_t pixels[screen_height][screen_width]);
// One line of text in the page's cells, from column 0 with its top at row top
// (clipped to the 80 columns), ink on black.
void render_text_line(std::string_view text, int top, uint8_t ink,
                      uint8_t pixels[screen_height][screen_width]);
// Where a machine's prompt goes: the middle of the band under the page.
constexpr int text_prompt_top = text_top + text_rows * text_cell_height + 8;

}  // namespace pc
