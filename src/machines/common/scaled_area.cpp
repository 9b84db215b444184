/*
 * Enlarges by rendering one screen row at a time into line, widening it once and copying the
 * result down; shrinks by picking one source pixel for each output pixel.
 */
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
    // The first output row is finished, so the remaining scale - 1 rows are copies of it.
    for (int k = 1; k < scale; ++k)
      std::memcpy(out + std::size_t(k) * pitch, out, std::size_t(width * scale) * 4);
  }
}

// Rounds down, so a dy below height stays on the screen: at height 240, row 239 shows row 478.
int shrunk_source_row(int dy, int height) { return dy * machine::screen_height / height; }

void render_shrunk_line(const machine::FrameView& frame, int y, int width, uint32_t* line, uint32_t* out) {
  constexpr int W = machine::screen_width;
  render_area_to(frame, {0, y, W, y + 1}, line, std::size_t(W));
  for (int dx = 0; dx < width; ++dx) out[dx] = line[std::size_t(dx * W / width)];
}

}  // namespace common
