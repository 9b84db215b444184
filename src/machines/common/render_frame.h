// A presented frame as 32-bit pixels, the way a window or a video shows it.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace common {

// 6-bit colour channel -> 8-bit.
constexpr uint8_t widen_channel(uint8_t c6) { return static_cast<uint8_t>((c6 * 255 + 31) / 63); }

// Renders a frame into 640 x 480 ARGB8888 pixels, pointer included.
void render_frame(const machine::FrameView& frame, uint32_t* argb);

}  // namespace common
