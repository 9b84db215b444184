// The frozen display.
#pragma once

#include <cstdint>

namespace ui {
void frys_graf();
void sf_box(int16_t left, int16_t top, int16_t right, int16_t bottom);
}  // namespace ui
