// The side panel of the frozen 3D grid: fill, depth, colour and shape.
#pragma once

#include <cstdint>

namespace ui {

void draw_grid_panel();
// A press in the panel; `depth` is the depth slider's working value.
// Returns whether a panel item took the press.
bool grid_panel_click(int16_t& depth);
// One of the panel's boxes.
void sf_box(int16_t left, int16_t top, int16_t right, int16_t bottom);

}  // namespace ui
