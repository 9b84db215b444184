/*
 * Converts palette-indexed frames to ARGB. The row and frame calls all end in render_area_to(),
 * which builds a table of 16 colours, converts the indices and draws the pointer on top.
 * render_rows() clips its rows to the screen first; an area that leaves the screen draws nothing
 * at all.
 */
#include "machines/common/render_frame.h"

#include <algorithm>
#include <cstddef>

#include "machines/common/index_to_argb.h"
#include "machines/common/pointer.h"

namespace common {

void render_frame(const machine::FrameView& frame, uint32_t* argb) {
  render_rows(frame, argb, 0, machine::screen_height);
}

void render_rows(const machine::FrameView& frame, uint32_t* argb, int top, int bottom) {
  top = std::max(top, 0);
  bottom = std::min(bottom, machine::screen_height);
  if (top >= bottom) return;
  render_rows_to(frame, top, bottom, argb + std::size_t(top) * machine::screen_width, machine::screen_width);
}

void render_rows_to(const machine::FrameView& frame, int top, int bottom, uint32_t* out, std::size_t pitch) {
  render_area_to(frame, {0, top, machine::screen_width, bottom}, out, pitch);
}

void render_area_to(const machine::FrameView& frame, const Area& area, uint32_t* out, std::size_t pitch) {
  constexpr int W = machine::screen_width;
  if (area.left < 0 || area.top < 0 || area.right > W || area.bottom > machine::screen_height || area.empty())
    return;
  uint32_t lut[16];
  for (int i = 0; i < 16; ++i) {
    // Fully opaque; a 6-bit 32 widens to (32 * 255 + 31) / 63 = 130.
    lut[i] = 0xFF000000u | uint32_t{widen_channel(frame.colours[i][0])} << 16 |
             uint32_t{widen_channel(frame.colours[i][1])} << 8 | widen_channel(frame.colours[i][2]);
  }
  const std::size_t width = std::size_t(area.right - area.left);
  const uint8_t* indices = frame.pixels + std::size_t(area.top) * W + area.left;
  // Full rows without gaps are contiguous on both sides, so one call converts them all; otherwise
  // the source steps by the screen width and the output by pitch.
  if (pitch == width && width == std::size_t(W)) {
    indices_to_argb(indices, lut, out, std::size_t(area.bottom - area.top) * W);
  } else {
    for (int y = 0; y < area.bottom - area.top; ++y)
      indices_to_argb(indices + std::size_t(y) * W, lut, out + std::size_t(y) * pitch, width);
  }
  // After the pixels, which would otherwise paint over the arrow.
  if (frame.pointer_visible) draw_pointer_in(frame.pointer_x, frame.pointer_y, area, out, pitch);
}

}  // namespace common
