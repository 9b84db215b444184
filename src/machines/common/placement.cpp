/*
 * Fits the fixed-size screen into a window and maps window pixels back through the same rectangle.
 */
#include "machines/common/placement.h"

#include <algorithm>

namespace common {

namespace {

constexpr int W = machine::screen_width;
constexpr int H = machine::screen_height;

// Rounds toward minus infinity, so a point just left of the picture does not fall on column 0:
// floor_div(-1, 2) is -((1 + 1) / 2) = -1.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

Placement place_screen(int window_width, int window_height) {
  Placement p;
  int scale = std::min(window_width / W, window_height / H);
  p.scale = std::max(scale, 0);
  if (scale >= 1) {
    p.width = W * scale;
    p.height = H * scale;
  } else if (window_width * H < window_height * W) {
    // At least 1 even for an empty window, since window_to_screen() divides by the size.
    p.width = std::max(1, window_width);
    p.height = std::max(1, window_width * H / W);
  } else {
    p.width = std::max(1, window_height * W / H);
    p.height = std::max(1, window_height);
  }
  p.x = (window_width - p.width) / 2;
  p.y = (window_height - p.height) / 2;
  return p;
}

void window_to_screen(const Placement& p, int wx, int wy, int& sx, int& sy) {
  sx = floor_div((wx - p.x) * W, p.width);
  sy = floor_div((wy - p.y) * H, p.height);
}

}  // namespace common
