// VGA hardware the program touches directly: I/O ports (the sequencer's plane
// write mask) and the four-plane display memory at A000:0000.
#pragma once

#include <cstdint>

void outportb(unsigned port, unsigned char value);
void outport(unsigned port, unsigned value);  // low byte to port, high byte to port + 1

namespace pc::vga {

constexpr unsigned bytes_per_row = 80;
// Sequencer register 2: which planes a display memory write reaches.
uint8_t map_mask();
// Display memory byte `offset` (80 per row, 0x80 = leftmost pixel of the byte):
// the pixels whose bit is set in `bits` get the enabled planes set (colour 15
// with all four planes) or cleared (colour 0). The other pixels keep their colour.
void set_bits(unsigned offset, uint8_t bits);
void clear_bits(unsigned offset, uint8_t bits);
// The same write to `rows` bytes straight down the screen from `offset`
// (offset, offset + 80, ...): one column of the Voice Analyzer in one call.
void set_bits_down(unsigned offset, unsigned rows, uint8_t bits);
void clear_bits_down(unsigned offset, unsigned rows, uint8_t bits);
void reset();  // power-on register state

}  // namespace pc::vga
