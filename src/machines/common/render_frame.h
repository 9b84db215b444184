// A presented frame as 32-bit pixels, the way a window or a video shows it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/machine.h"
#include "machines/common/area.h"

namespace common {

// 6-bit colour channel -> 8-bit.
constexpr uint8_t widen_channel(uint8_t c6) { return static_cast<uint8_t>((c6 * 255 + 31) / 63); }

// Renders a frame into 640 x 480 ARGB8888 pixels, pointer included.
void render_frame(const machine::FrameView& frame, uint32_t* argb);

// Renders only rows top .. bottom - 1 (pointer included where it crosses
// them); the other rows of argb are left as they are.
void render_rows(const machine::FrameView& frame, uint32_t* argb, int top, int bottom);

// The same into rows of 640 pixels that start at out (row top) and lie pitch
// pixels apart: a locked texture rectangle, a window surface.
void render_rows_to(const machine::FrameView& frame, int top, int bottom, uint32_t* out, std::size_t pitch);

// The same for an area of the screen; out is its top left pixel.
void render_area_to(const machine::FrameView& frame, const Area& area, uint32_t* out, std::size_t pitch);

}  // namespace common
