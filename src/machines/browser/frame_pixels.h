// A presented frame as the canvas's RGBA bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/machine.h"

namespace browser {

constexpr std::size_t frame_bytes = std::size_t(machine::screen_width) * machine::screen_height * 4;

// Rows top .. bottom - 1 of the frame as the same rows of 640 x 480 RGBA
// bytes (red first), the pointer drawn over the picture; the other rows are
// left as they are.
void render_rgba_rows(const machine::FrameView& frame, uint8_t* rgba, int top, int bottom);

}  // namespace browser
