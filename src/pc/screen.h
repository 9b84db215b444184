// The VGA screen of the stand-in PC: 640 x 480 colour indices, the attribute
// table (index -> palette register) and 256 palette registers of 6-bit RGB.
#pragma once

#include <cstdint>

namespace pc {

constexpr int screen_width = 640;
constexpr int screen_height = 480;

struct Rgb6 {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
};

struct Screen {
  uint8_t pixels[screen_height][screen_width] = {};
  uint8_t attribute[16] = {};
  Rgb6 registers[256] = {};

  Screen();
  // Power-on state: black pixels, the standard attribute table (0-5 and 7 to
  // themselves, 6 to 20, 8-15 to 56-63) and the standard 16 colours.
  void reset();
  // The standard attribute table and the standard colours in the 16 registers
  // it uses; pixels and the other registers are left alone.
  void reset_palette();
  Rgb6 colour_of(int index) const { return registers[attribute[index & 15]]; }
};

// The standard colour of index 0..15 (the text-mode colours).
const Rgb6& standard_colour(int index);

// The PC's one screen.
Screen& screen();

// Every writer of the screen's pixels in pc counts its write here, with the
// rows it wrote (top .. bottom - 1), so the presenter can tell an untouched
// screen, or untouched rows, without comparing them.
void count_pixel_write(int top = 0, int bottom = screen_height);
uint64_t pixel_writes();
// The rows written since the last call: top .. bottom - 1, empty when none.
struct WrittenRows {
  int top = screen_height;
  int bottom = 0;
};
WrittenRows take_written_rows();

}  // namespace pc
