// The mouse pointer as the machine draws it over the presented picture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/machine.h"
#include "machines/common/area.h"

namespace common {

// The arrow covers columns x .. x + pointer_width - 1 and rows
// y .. y + pointer_height - 1 from its tip at (x, y).
constexpr int pointer_width = 11;
constexpr int pointer_height = 19;

// Draws the classic arrow with its tip at (x, y) into 640 x 480 ARGB8888
// pixels: black outline, white fill, clipped at the screen edges.
void draw_pointer(int x, int y, uint32_t* argb);

// The same, only inside an area of the screen, into rows that start at out
// (the area's top left pixel) and lie pitch pixels apart.
void draw_pointer_in(int x, int y, const Area& area, uint32_t* out, std::size_t pitch);

}  // namespace common
