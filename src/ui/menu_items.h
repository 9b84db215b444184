// The menu items that change a setting.
#pragma once

#include <cstdint>

#include "ui/menu_layout.h"

namespace ui {

// Makes mode n (the number of graf1 .. graf7) the only mode, lights its lamp,
// clears the graph area and draws the mode's labels.
void select_mode(int n, const layout::Lamp& lamp);
void next_window();
// A click at pointer row y on the flash panel.
void choose_flash(int y);
void save_settings();
void load_settings();

}  // namespace ui
