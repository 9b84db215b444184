// The mouse pointer as the machine draws it over the presented picture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/machine.h"

namespace common {

// The arrow covers rows y .. y + pointer_height - 1 below its tip at y.
constexpr int pointer_height = 19;

// Draws the classic arrow with its tip at (x, y) into 640 x 480 ARGB8888
// pixels: black outline, white fill, clipped at the screen edges.
void draw_pointer(int x, int y, uint32_t* argb);

// The same, only in screen rows top .. bottom - 1, into rows of 640 pixels
// that start at out (screen row top) and lie pitch pixels apart.
void draw_pointer_rows(int x, int y, int top, int bottom, uint32_t* out, std::size_t pitch);

}  // namespace common
