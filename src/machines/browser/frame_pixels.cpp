/*
 * Turns rows of 16-colour indices into canvas pixels in three steps: build a colour table, replace
 * entry 0 if the page asks for it, then expand the indices and draw the pointer on top. The steps
 * depend on that order.
 */
#include "machines/browser/frame_pixels.h"

#include <cstring>

#include "machines/common/index_to_argb.h"
#include "machines/common/pointer.h"
#include "machines/common/render_frame.h"

namespace browser {

void render_rgba_rows(const machine::FrameView& frame, uint8_t* rgba, int top, int bottom,
                      const PageLook& look) {
  constexpr int W = machine::screen_width;
  // An empty or out-of-range span writes nothing.
  if (top < 0 || bottom > machine::screen_height || top >= bottom) return;
  // The canvas wants red first in memory: the colour table holds each colour
  // in that byte order. The pointer is black and white, the same either way.
  uint32_t colours[16];
  for (int i = 0; i < 16; ++i) {
    const uint8_t bytes[4] = {common::widen_channel(frame.colours[i][0]),
                              common::widen_channel(frame.colours[i][1]),
                              common::widen_channel(frame.colours[i][2]), 255};
    std::memcpy(&colours[i], bytes, sizeof bytes);
  }
  if (look.zero != PageLook::Zero::as_is) {
    const bool key = look.zero == PageLook::Zero::key;
    const uint8_t bytes[4] = {key ? look.key[0] : uint8_t(0), key ? look.key[1] : uint8_t(0),
                              key ? look.key[2] : uint8_t(0), key ? uint8_t(255) : uint8_t(0)};
    std::memcpy(&colours[0], bytes, sizeof bytes);
  }
  // rows starts at row top, not at row 0, and the clip rectangle given to draw_pointer_in starts
  // there too: for top = 100, rows begins 64000 pixels in.
  uint32_t* rows = reinterpret_cast<uint32_t*>(rgba) + std::size_t(top) * W;
  common::indices_to_argb(frame.pixels + std::size_t(top) * W, colours, rows, std::size_t(bottom - top) * W);
  if (frame.pointer_visible && look.pointer)
    common::draw_pointer_in(frame.pointer_x, frame.pointer_y, {0, top, W, bottom}, rows, std::size_t(W));
}

}  // namespace browser
