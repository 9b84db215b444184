#include "machines/common/render_frame.h"

#include <cstddef>

#include "machines/common/index_to_argb.h"
#include "machines/common/pointer.h"

namespace common {

void render_frame(const machine::FrameView& frame, uint32_t* argb) {
  uint32_t lut[16];
  for (int i = 0; i < 16; ++i) {
    lut[i] = 0xFF000000u | uint32_t{widen_channel(frame.colours[i][0])} << 16 |
             uint32_t{widen_channel(frame.colours[i][1])} << 8 | widen_channel(frame.colours[i][2]);
  }
  indices_to_argb(frame.pixels, lut, argb, std::size_t(machine::screen_width) * machine::screen_height);
  if (frame.pointer_visible) draw_pointer(frame.pointer_x, frame.pointer_y, argb);
}

}  // namespace common
