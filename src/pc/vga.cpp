// Placeholder: replaced by the VGA model.
#include "pc/vga.h"

#include "pc/screen.h"

namespace pc::vga {
namespace {
uint8_t mask = 0x0F;
}
uint8_t map_mask() { return mask; }
void set_bits(unsigned offset, uint8_t bits) {
  unsigned y = offset / bytes_per_row, x0 = (offset % bytes_per_row) * 8;
  if (y >= unsigned(screen_height)) return;
  for (int i = 0; i < 8; ++i)
    if (bits & (0x80 >> i)) screen().pixels[y][x0 + i] |= mask;
}
void clear_bits(unsigned offset, uint8_t bits) {
  unsigned y = offset / bytes_per_row, x0 = (offset % bytes_per_row) * 8;
  if (y >= unsigned(screen_height)) return;
  for (int i = 0; i < 8; ++i)
    if (bits & (0x80 >> i)) screen().pixels[y][x0 + i] &= uint8_t(~mask);
}
void reset() { mask = 0x0F; }
}  // namespace pc::vga

void outportb(unsigned, unsigned char) {}
void outport(unsigned, unsigned) {}
