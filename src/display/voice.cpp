// The Voice Analyzer columns, written straight into display memory: only the
// rows between a column's old and new top change.
#include "display/voice.h"

#include "analysis/buffers.h"
#include "core/state.h"
#include "pc/vga.h"

namespace display {

void draw_voice_column(int16_t k, int16_t v) {
  if (k < 1 || k > 638) return;  // screen columns 0 and 1 are never drawn
  const int16_t y = core::nullstill ? int16_t(450) : v;
  const int16_t old = analysis::lasty[k];
  const int x = k + 1;
  const unsigned byte = unsigned(x / 8);
  const uint8_t bit = uint8_t(0x80 >> (x % 8));
  // Rows above the top of display memory are not written.
  if (old < y) {
    const int from = old < 0 ? 0 : old;
    if (from < y)
      pc::vga::clear_bits_down(pc::vga::bytes_per_row * unsigned(from) + byte, unsigned(y - from), bit);
  } else {
    const int from = y < 0 ? 0 : y;
    if (from <= old)
      pc::vga::set_bits_down(pc::vga::bytes_per_row * unsigned(from) + byte, unsigned(old - from + 1), bit);
  }
  analysis::lasty[k] = y;
}

}  // namespace display
