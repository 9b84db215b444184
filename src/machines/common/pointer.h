// The mouse pointer as the machine draws it over the presented picture.
#pragma once

#include <cstdint>

namespace common {

// Draws the classic arrow with its tip at (x, y) into 640 x 480 ARGB8888
// pixels: black outline, white fill, clipped at the screen edges.
void draw_pointer(int x, int y, uint32_t* argb);

}  // namespace common
