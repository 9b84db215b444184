// The colour choices with their grid shades, and the disco lights.
#include "display/colors.h"

#include "core/state.h"
#include "pc/graphics.h"

namespace display {

int16_t label_farge = 9, stolpe_farge = 0, peek_farge = 9, grid_farge = 1;
int16_t disco = 0;
int16_t peekcolor = 3;

namespace {

// Separate from core::Rgb, with int components on the palette's 0..63 scale.
struct Rgb {
  int r, g, b;
};

// Choices 0..9; index 10 stands for every other choice.
constexpr Rgb choice_colours[11] = {{0, 0, 63},   {0, 0, 30},   {0, 63, 63}, {63, 30, 30},
                                    {63, 0, 0},   {40, 0, 63},  {63, 63, 0}, {0, 63, 0},
                                    {40, 40, 60}, {60, 60, 60}, {0, 0, 10}};

// Registers 58..61 for each choice, brightest first.
constexpr Rgb grid_shades[11][4] = {
    {{0, 0, 63}, {0, 0, 50}, {0, 0, 40}, {0, 0, 30}},
    {{63, 33, 63}, {53, 33, 63}, {43, 33, 63}, {33, 33, 53}},
    {{0, 63, 63}, {0, 53, 53}, {0, 43, 43}, {0, 33, 33}},
    {{63, 30, 30}, {53, 25, 25}, {43, 20, 20}, {33, 15, 15}},
    {{63, 0, 0}, {53, 0, 0}, {43, 0, 0}, {33, 0, 0}},
    {{40, 0, 63}, {30, 0, 53}, {20, 0, 43}, {10, 0, 33}},
    {{63, 63, 0}, {53, 53, 0}, {43, 43, 0}, {33, 33, 0}},
    {{0, 63, 0}, {0, 53, 0}, {0, 43, 0}, {0, 33, 0}},
    {{40, 40, 63}, {30, 30, 53}, {20, 20, 43}, {10, 10, 33}},
    {{63, 63, 63}, {53, 53, 53}, {43, 43, 43}, {33, 33, 33}},
    {{63, 0, 0}, {53, 0, 23}, {23, 0, 53}, {0, 0, 63}},
};

// Register 2 by the loudest bar, 1..14.
constexpr Rgb disco_colours[15] = {{0, 0, 0},  {50, 0, 0},  {40, 0, 0},   {30, 0, 0}, {20, 0, 0},
                                   {10, 0, 0}, {60, 60, 0}, {60, 60, 60}, {0, 60, 0}, {40, 40, 0},
                                   {0, 0, 10}, {0, 0, 20},  {0, 0, 30},   {0, 0, 40}, {0, 0, 50}};

void set_register(int reg, const Rgb& c) { setrgbpalette(reg, c.r, c.g, c.b); }

}  // namespace

// Register 2 carries the grid shades along with it, so bars and grid change together. For example,
// set_colors(2, 4) writes (63, 0, 0) to register 2 and reds of 63, 53, 43 and 33 to registers
// 58..61. A choice outside 0..9 uses row 10 instead of reading past the tables.
void set_colors(int reg, int choice) {
  const int row = (choice >= 0 && choice <= 9) ? choice : 10;
  set_register(reg, choice_colours[row]);
  if (reg == 2)
    for (int i = 0; i < 4; ++i) set_register(58 + i, grid_shades[row][i]);
}

// The loudest bar is the one with the smallest row. The strict comparison lets the lower band win
// a tie: bands 3 and 7 both at 300 give winner 3 and colour (30, 0, 0). If no bar is above row
// 450, register 2 keeps its colour. The grid shades are left alone because this does not go
// through set_colors.
void farge_tull() {
  int16_t best = 450;
  int winner = 0;
  for (int n = 1; n <= 14; ++n) {
    if (core::stolpe[n] < best) {
      best = core::stolpe[n];
      winner = n;
    }
  }
  if (winner) set_register(2, disco_colours[winner]);
}

}  // namespace display
