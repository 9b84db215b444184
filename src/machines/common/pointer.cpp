#include "machines/common/pointer.h"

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

void draw_pointer(int px, int py, uint32_t* argb) {
  constexpr int W = machine::screen_width;
  constexpr int H = machine::screen_height;
  int row = 0;
  for (const char* line : arrow) {
    int y = py + row++;
    if (y < 0 || y >= H) continue;
    for (int col = 0; line[col] != '\0'; ++col) {
      int x = px + col;
      if (x < 0 || x >= W || line[col] == ' ') continue;
      argb[y * W + x] = line[col] == 'B' ? 0xFF000000u : 0xFFFFFFFFu;
    }
  }
}

}  // namespace common
