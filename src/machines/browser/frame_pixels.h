// A presented frame as the canvas's RGBA bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/machine.h"

namespace browser {

constexpr std::size_t frame_bytes = std::size_t(machine::screen_width) * machine::screen_height * 4;

// How the page shows the picture: colour 0 as it is, transparent, or as a
// fixed key colour (an overlay); the pointer drawn or not.
struct PageLook {
  enum class Zero { as_is, transparent, key } zero = Zero::as_is;
  uint8_t key[3] = {};  // 8-bit red, green, blue
  bool pointer = true;
};

// Rows top .. bottom - 1 of the frame as the same rows of 640 x 480 RGBA
// bytes (red first), the pointer drawn over the picture; the other rows are
// left as they are.
void render_rgba_rows(const machine::FrameView& frame, uint8_t* rgba, int top, int bottom,
                      const PageLook& look = {});

}  // namespace browser
