// The tegnrad primitives: repaint only the rows between a bar's old and new end.
#include <algorithm>

#include "display/bars.h"
#include "pc/graphics.h"

namespace display {

namespace {

constexpr int bar_colour = 2;

// Rows lo..hi of columns x1..x2: the growing pattern when `grow`, else erased.
void paint_rows(int16_t x1, int16_t x2, int a, int b, bool grow) {
  if (grow)
    setfillstyle(fyll, bar_colour);
  else
    setfillstyle(SOLID_FILL, 0);
  bar(x1, std::min(a, b), x2, std::max(a, b));
}

}  // namespace

void tegnrad(int16_t x1, int16_t x2, int16_t ny, int16_t gammel) {
  paint_rows(x1, x2, ny, gammel, gammel > ny);
}

void tegnrad3(int16_t x1, int16_t x2, int16_t ny, int16_t gammel) {
  paint_rows(x1, x2, ny, gammel, gammel > ny);
}

void tegnrad4(int16_t x1, int16_t x2, int16_t ny, int16_t gammel) {
  const bool grow = gammel > ny;
  paint_rows(x1, x2, ny, gammel, grow);
  paint_rows(x1, x2, 560 - ny, 560 - gammel, grow);
}

void tegnrad4b(int16_t x1, int16_t x2, int16_t ny, int16_t gammel) {
  const bool grow = gammel > ny;
  paint_rows(x1, x2, ny, gammel, grow);
  paint_rows(x1, x2, 480 - ny, 480 - gammel, grow);
}

void tegnrad5(int16_t x1, int16_t x2, int16_t ny, int16_t gammel) {
  paint_rows(x1, x2, ny, gammel, gammel < ny);
}

}  // namespace display
