// The labels and icons of the frozen display's panels and the help title.
#include <string_view>
#include <vector>

#include "ui/bitmap_parts.h"
#include "ui/bitmaps.h"

namespace ui::bitmaps {

namespace {

const void* panel_label(std::string_view text, int width, int height, int y) {
  art::Canvas c(width, height, art::face);
  // Glyphs are eight rows high, so in an image 7 high the canvas cuts off the font's bottom row.
  art::label(c, 0, y, text);
  return art::keep(c.image());
}

const void* unfreeze_label() {
  art::Canvas c(118, 9, art::face);
  // frys_graf puts this image at (134, 64), so the offset brings the text to (137, 65), where the
  // Freeze Display label begins.
  art::label(c, 3, 1, "Unfreeze Display");
  return art::keep(c.image());
}

const void* icon(const std::vector<std::string_view>& rows) {
  // The first row sets the width, so the list needs at least one row, and rows of equal length.
  art::Canvas c(int(rows[0].size()), int(rows.size()), art::face);
  // The legend knows only '#', so the dots keep the ground colour.
  art::pattern(c, 0, 0, rows, "#0");
  return art::keep(c.image());
}

const void* help_title() {
  art::Canvas c(39, 9, art::plate);
  int w = c.text_width("HELP", 1, 2);
  // Row 1 leaves row 0 free for the outline; the default gap of 2 matches the width measured
  // above.
  c.outlined_text((39 - w) / 2, 1, "HELP", art::white, art::black);
  return art::keep(c.image());
}

}  // namespace

const void* const pic_unfreeze = unfreeze_label();
const void* const pic_fill = panel_label("Fill/Unfill", 59, 7, 0);
const void* const pic_depth = panel_label("Grid Depth", 77, 9, 0);
const void* const pic_color = panel_label("Color", 37, 7, 0);
const void* const pic_grid_vanlig = icon({
    "........##",
    ".......##.",
    "......##..",
    ".....##...",
    "....##....",
    "...##.....",
    "..##......",
    ".##.......",
    "##........",
    "#.........",
});
const void* const pic_grid_parabel = icon({
    "#............#",
    "#............#",
    "##..........##",
    ".#..........#.",
    ".##........##.",
    "..#........#..",
    "..##......##..",
    "...###..###...",
    ".....####.....",
    "..............",
});
// The rows of pic_grid_parabel in reverse order, so a change to one icon belongs in the other too.
const void* const pic_grid_hyperbel = icon({
    "..............",
    ".....####.....",
    "...###..###...",
    "..##......##..",
    "..#........#..",
    ".##........##.",
    ".#..........#.",
    "##..........##",
    "#............#",
    "#............#",
});
const void* const pic_help = help_title();

}  // namespace ui::bitmaps
