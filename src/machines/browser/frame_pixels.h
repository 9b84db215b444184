// A presented frame as the canvas's RGBA bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/machine.h"

namespace browser {

constexpr std::size_t frame_bytes = std::size_t(machine::screen_width) * machine::screen_height * 4;

// 640 x 480 RGBA bytes (red first), the pointer drawn over the picture.
void render_rgba(const machine::FrameView& frame, uint8_t* rgba);

}  // namespace browser
