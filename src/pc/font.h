// The PC's 8 x 8 text font: one glyph for each printable ASCII character.
#pragma once

#include <cstdint>

namespace pc {

constexpr int glyph_size = 8;

// The 8 row bytes of character `c`, top row first; bit 0x80 is the leftmost
// pixel. Characters outside 32..126 give a blank glyph.
const uint8_t* font_glyph(unsigned char c);

}  // namespace pc
