/*
 * Holds the one screen and a record of writes to it. Writers change the pixels directly and report
 * the rows through count_pixel_write; a reader compares pixel_writes with an earlier count, or
 * takes the row range, which empties it.
 */
#include "pc/screen.h"

#include <cstring>

namespace pc {

namespace {
constexpr uint8_t standard_attribute[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
constexpr Rgb6 standard_colours[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                       {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                       {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                       {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
}  // namespace

Screen::Screen() { reset(); }

void Screen::reset() {
  std::memset(pixels, 0, sizeof pixels);
  count_pixel_write();
  // Blackens all 256 registers first; reset_palette then fills the 16 in use, and the other order
  // would erase them.
  for (auto& r : registers) r = Rgb6{};
  reset_palette();
}

void Screen::reset_palette() {
  std::memcpy(attribute, standard_attribute, sizeof attribute);
  for (int i = 0; i < 16; ++i) registers[attribute[i]] = standard_colours[i];
}

const Rgb6& standard_colour(int index) { return standard_colours[index & 15]; }

namespace {
uint64_t pixel_write_count = 0;
WrittenRows written;
}  // namespace

void count_pixel_write(int top, int bottom) {
  ++pixel_write_count;
  // Keeps one range around all writes: rows 10 to 20 and then 40 to 50 give 10 to 50. Rows off the
  // screen are cut away.
  if (top < written.top) written.top = top < 0 ? 0 : top;
  if (bottom > written.bottom) written.bottom = bottom > screen_height ? screen_height : bottom;
}

uint64_t pixel_writes() { return pixel_write_count; }

WrittenRows take_written_rows() {
  WrittenRows rows = written;
  written = WrittenRows{};
  return rows;
}

Screen& screen() {
  static Screen the_screen;
  return the_screen;
}

}  // namespace pc
