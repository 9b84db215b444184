#include "machines/common/scaled_area.h"

#include <cstring>

#include "machines/common/render_frame.h"
#include "machines/common/widen_row.h"

namespace common {

void render_area_scaled(const machine::FrameView& frame, const Area& area, int scale, uint32_t* line,
                        uint32_t* out, std::size_t pitch) {
  if (scale == 1) {
    render_area_to(frame, area, out, pitch);
    return;
  }
  const int width = area.right - area.left;
  for (int y = area.top; y < area.bottom; ++y, out += std::size_t(scale) * pitch) {
    render_area_to(frame, {area.left, y, area.right, y + 1}, line, std::size_t(width));
    widen_row(line, width, scale, out);
    for (int k = 1; k < scale; ++k)
      std::memcpy(out + std::size_t(k) * pitch, out, std::size_t(width * scale) * 4);
  }
}

void render_shrunk_row(const machine::FrameView& frame, int width, int height, int dy, uint32_t* line,
                       uint32_t* out) {
  constexpr int W = machine::screen_width;
  const int sy = dy * machine::screen_height / height;
  render_area_to(frame, {0, sy, W, sy + 1}, line, std::size_t(W));
  for (int dx = 0; dx < width; ++dx) out[dx] = line[std::size_t(dx * W / width)];
}

}  // namespace common
