// The menu bar across the top 80 rows.
#pragma once

#include <cstdint>

namespace ui {
extern int16_t meny_on_off;  // menu bar (or help panel) shown
extern int16_t help_on_off;  // help panel up
void init_meny();            // show or hide the bar
void redraw_menu_buttons();
void slett_knapper();
// The window function preview and the flash type lamp, as the settings show them.
void draw_window_preview();
void draw_flash_lamp();
}  // namespace ui
