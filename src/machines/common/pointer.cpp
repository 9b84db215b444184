/*
 * Paints a fixed arrow over ARGB pixels row by row, leaving out blanks and whatever falls outside
 * the area or the screen.
 */
#include "machines/common/pointer.h"

#include <algorithm>

#include "machine/machine.h"

namespace common {

namespace {

// B outline, W fill, blank transparent. Hot spot at the tip.
constexpr const char* arrow[] = {
    "B",         "BB",        "BWB",        "BWWB",        "BWWWB",     "BWWWWB",   "BWWWWWB",
    "BWWWWWWB",  "BWWWWWWWB", "BWWWWWWWWB", "BWWWWWBBBBB", "BWWBWWB",   "BWB BWWB", "BB  BWWB",
    "B    BWWB", "     BWWB", "      BWWB", "      BWWB",  "       BB",
};

}  // namespace

// Ties the header's size to the table; RedrawRows counts on pointer_height to know which rows the
// arrow covers.
static_assert(sizeof arrow / sizeof arrow[0] == pointer_height);
static_assert(sizeof "BWWWWWBBBBB" - 1 == pointer_width);

void draw_pointer(int x, int y, uint32_t* argb) {
  draw_pointer_in(x, y, {0, 0, machine::screen_width, machine::screen_height}, argb, machine::screen_width);
}

void draw_pointer_in(int px, int py, const Area& area, uint32_t* out, std::size_t pitch) {
  const int left = std::max(area.left, 0), right = std::min(area.right, machine::screen_width);
  const int top = std::max(area.top, 0), bottom = std::min(area.bottom, machine::screen_height);
  int row = 0;
  for (const char* line : arrow) {
    int y = py + row++;
    if (y < top || y >= bottom) continue;
    // Shifted back by area.left so that dst takes a screen column as its index: x == area.left is
    // the first pixel of the output row.
    uint32_t* dst = out + std::size_t(y - area.top) * pitch - area.left;
    for (int col = 0; line[col] != '\0'; ++col) {
      int x = px + col;
      if (x < left || x >= right || line[col] == ' ') continue;
      dst[x] = line[col] == 'B' ? 0xFF000000u : 0xFFFFFFFFu;
    }
  }
}

}  // namespace common
