#include "pc/screen.h"

namespace pc {

Screen::Screen() { reset(); }

void Screen::reset() {
  for (auto& row : pixels)
    for (auto& p : row) p = 0;
  static const uint8_t standard_attribute[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (int i = 0; i < 16; ++i) attribute[i] = standard_attribute[i];
  static const Rgb6 standard_colours[16] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (auto& r : registers) r = Rgb6{};
  for (int i = 0; i < 16; ++i) registers[attribute[i]] = standard_colours[i];
}

Screen& screen() {
  static Screen the_screen;
  return the_screen;
}

}  // namespace pc
