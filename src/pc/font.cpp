/*
 * Returns one shared all-zero glyph of 8 rows for any character.
 */
#include "pc/font.h"

namespace pc {

const uint8_t* font_glyph(unsigned char) {
  static const uint8_t blank[glyph_size] = {};
  return blank;
}

}  // namespace pc
