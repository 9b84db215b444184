// Where the 640 x 480 screen lands in a window, and window pixels back to
// screen pixels.
#pragma once

#include "machine/machine.h"

namespace common {

struct Placement {
  int x = 0;
  int y = 0;
  int width = machine::screen_width;
  int height = machine::screen_height;
  int scale = 1;  // the whole-number scale; 0 where the screen is shrunk to fit
};

// Whole-number scaling with the aspect kept, centred; a window smaller than the
// screen shrinks it to fit instead.
Placement place_screen(int window_width, int window_height);

// Window pixel -> screen pixel through a placement (not clamped).
void window_to_screen(const Placement& placement, int wx, int wy, int& sx, int& sy);

}  // namespace common
