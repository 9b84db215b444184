// Colour choices, grid shades and the disco lights.
#pragma once

#include <cstdint>

namespace display {
extern int16_t label_farge, stolpe_farge, peek_farge, grid_farge;
extern int16_t disco;
extern int16_t peekcolor;  // colour index of the peak markers, 3
void set_colors(int reg, int choice);
void farge_tull();
}  // namespace display
