/*
 * Draws the round lamp and the black lettering, and stores finished images for the rest of the
 * run.
 */
#include "ui/bitmap_parts.h"

#include <deque>

namespace ui::art {

void lamp(Canvas& canvas, int x, int y, int centre) {
  static const std::vector<std::string_view> rows = {
      "..KKKK..", ".KWCCCK.", "KWWCCCCK", "KWCCCCCK", "KCCCCCCK", "KCCCCCCK", ".KCCCCK.", "..KKKK..",
  };
  // centre picks one hex digit: 9 gives each C cell colour 9.
  const char legend[] = {'.', '7', 'K', '0', 'W', 'f', 'C', "0123456789abcdef"[centre & 15], 0};
  pattern(canvas, x, y, rows, legend);
}

void label(Canvas& canvas, int x, int y, std::string_view text) { canvas.text(x, y, text, black); }

const void* keep(pc::ImageBytes image) {
  // push_back on a deque leaves earlier elements in place, so pointers already handed out stay
  // valid.
  static std::deque<pc::ImageBytes> kept;
  kept.push_back(std::move(image));
  return kept.back().data();
}

}  // namespace ui::art
