// Clicks on the graph that step the colour of labels, bars, peaks or the dot grid.
#pragma once

namespace ui {

// With the menu bar hidden: acts on the first region that holds the pointer.
void colour_click_full_screen();
// With the menu bar shown; returns whether a region took the click.
bool colour_click_below_menu();

}  // namespace ui
