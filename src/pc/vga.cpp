// The VGA sequencer's index/data port pair and the planar display memory,
// stood in for by the Screen's colour indices: a write reaches the planes of
// the map mask, so it ORs (set) or clears (AND NOT) those bits of the index.
#include "pc/vga.h"

#include "pc/screen.h"

namespace pc::vga {

namespace {

constexpr unsigned sequencer_index_port = 0x3C4;
constexpr unsigned sequencer_data_port = 0x3C5;
constexpr unsigned sequencer_registers = 5;
constexpr unsigned map_mask_register = 2;
constexpr unsigned display_bytes = bytes_per_row * screen_height;

uint8_t sequencer_index = 0;
uint8_t sequencer[sequencer_registers] = {0, 0, 0x0F, 0, 0};

// Applies change to those pixels of one display byte whose bit is set. Offset 165 is row 2, byte
// 5, so bit 0x80 is the pixel at x 40 and bit 0x01 the one at x 47.
template <typename Change>
void write_byte(unsigned offset, uint8_t bits, Change change) {
  if (offset >= display_bytes) return;
  uint8_t* row = screen().pixels[offset / bytes_per_row];
  count_pixel_write(int(offset / bytes_per_row), int(offset / bytes_per_row) + 1);
  const unsigned x0 = (offset % bytes_per_row) * 8;
  for (unsigned i = 0; i < 8; ++i)
    if (bits & (0x80u >> i)) row[x0 + i] = change(row[x0 + i]);
}

template <typename Change>
void write_down(unsigned offset, unsigned rows, uint8_t bits, Change change) {
  // Leaving here for an offset past the end also keeps the unsigned subtraction below from
  // wrapping.
  if (offset >= display_bytes || bits == 0) return;
  // Rows from this byte to the bottom, its own included: offset 38319 gives 80 / 80 + 1 = 2,
  // offset 38320 gives 79 / 80 + 1 = 1.
  const unsigned available = (display_bytes - 1 - offset) / bytes_per_row + 1;
  if (rows > available) rows = available;
  uint8_t* first = &screen().pixels[offset / bytes_per_row][(offset % bytes_per_row) * 8];
  count_pixel_write(int(offset / bytes_per_row), int(offset / bytes_per_row + rows));
  for (unsigned i = 0; i < 8; ++i) {
    if (!(bits & (0x80u >> i))) continue;
    uint8_t* pixel = first + i;
    // Steps one screen row at a time, which relies on the rows lying end to end in memory.
    for (unsigned r = 0; r < rows; ++r, pixel += screen_width) *pixel = change(*pixel);
  }
}

}  // namespace

// The register keeps the whole byte written to it, so the bits above the four planes are masked
// off here.
uint8_t map_mask() { return sequencer[map_mask_register] & 0x0F; }

void set_bits(unsigned offset, uint8_t bits) {
  const uint8_t planes = map_mask();
  write_byte(offset, bits, [planes](uint8_t colour) { return uint8_t(colour | planes); });
}

void clear_bits(unsigned offset, uint8_t bits) {
  const uint8_t planes = map_mask();
  write_byte(offset, bits, [planes](uint8_t colour) { return uint8_t(colour & ~planes); });
}

void set_bits_down(unsigned offset, unsigned rows, uint8_t bits) {
  const uint8_t planes = map_mask();
  write_down(offset, rows, bits, [planes](uint8_t colour) { return uint8_t(colour | planes); });
}

void clear_bits_down(unsigned offset, unsigned rows, uint8_t bits) {
  const uint8_t planes = map_mask();
  write_down(offset, rows, bits, [planes](uint8_t colour) { return uint8_t(colour & ~planes); });
}

void reset() {
  sequencer_index = 0;
  for (auto& r : sequencer) r = 0;
  sequencer[map_mask_register] = 0x0F;
}

namespace {
void port_write(unsigned port, uint8_t value) {
  if (port == sequencer_index_port) {
    // Any value is latched and stays for later data writes; from 5 up, those are dropped.
    sequencer_index = value;
  } else if (port == sequencer_data_port && sequencer_index < sequencer_registers) {
    sequencer[sequencer_index] = value;
  }
}
}  // namespace

}  // namespace pc::vga

void outportb(unsigned port, unsigned char value) { pc::vga::port_write(port, value); }

void outport(unsigned port, unsigned value) {
  // The index must go out before the data: outport(0x3C4, 0x0802) picks register 2 and then stores
  // 8 in it, so later display writes change only bit 8 of a colour.
  outportb(port, static_cast<unsigned char>(value & 0xFF));
  outportb(port + 1, static_cast<unsigned char>((value >> 8) & 0xFF));
}
