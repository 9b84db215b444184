#include "machines/common/changed_areas.h"

#include <algorithm>
#include <cstring>

#include "machines/common/pointer.h"

namespace common {

namespace {

constexpr int W = machine::screen_width;
constexpr int H = machine::screen_height;
static_assert(W % ChangedAreas::tile_width == 0 && H % ChangedAreas::tile_height == 0);

Area pointer_area(const machine::FrameView& view) {
  if (!view.pointer_visible) return {};
  return {view.pointer_x, view.pointer_y, view.pointer_x + pointer_width, view.pointer_y + pointer_height};
}

bool overlap(const Area& a, const Area& b) {
  return !a.empty() && !b.empty() && a.left < b.right && b.left < a.right && a.top < b.bottom &&
         b.top < a.bottom;
}

}  // namespace

ChangedAreas::ChangedAreas() : pixels_(std::size_t(W) * H, 0) { kept_.pixels = pixels_.data(); }

bool ChangedAreas::tile_changed(const machine::FrameView& frame, int tx, int ty, const Area& pointer_was,
                                const Area& pointer_is) const {
  const Area tile{tx * tile_width, ty * tile_height, (tx + 1) * tile_width, (ty + 1) * tile_height};
  if (overlap(tile, pointer_was) || overlap(tile, pointer_is)) return true;
  const int top = std::max(tile.top, frame.changed_top), bottom = std::min(tile.bottom, frame.changed_bottom);
  for (int y = top; y < bottom; ++y) {
    const std::size_t at = std::size_t(y) * W + std::size_t(tile.left);
    if (std::memcmp(frame.pixels + at, &pixels_[at], tile_width) != 0) return true;
  }
  return false;
}

const std::vector<Area>& ChangedAreas::next(const machine::FrameView& frame) {
  areas_.clear();
  const bool whole = !known_ || std::memcmp(frame.colours, kept_.colours, sizeof kept_.colours) != 0;
  const bool pointer_moved = frame.pointer_visible != kept_.pointer_visible ||
                             frame.pointer_x != kept_.pointer_x || frame.pointer_y != kept_.pointer_y;
  const Area pointer_was = pointer_moved ? pointer_area(kept_) : Area{};
  const Area pointer_is = pointer_moved ? pointer_area(frame) : Area{};
  const int first = std::clamp(frame.changed_top, 0, H), last = std::clamp(frame.changed_bottom, first, H);
  if (whole) {
    areas_.push_back({0, 0, W, H});
    std::memcpy(pixels_.data(), frame.pixels, pixels_.size());
  } else {
    for (int ty = 0; ty < H / tile_height; ++ty) {
      const int top = ty * tile_height, bottom = top + tile_height;
      const bool rows_changed = top < last && first < bottom;
      const Area band{0, top, W, bottom};
      if (!rows_changed && !overlap(band, pointer_was) && !overlap(band, pointer_is)) continue;
      int run = -1;
      for (int tx = 0; tx <= W / tile_width; ++tx) {
        const bool changed = tx < W / tile_width && tile_changed(frame, tx, ty, pointer_was, pointer_is);
        if (changed && run < 0) run = tx;
        if (!changed && run >= 0) {
          areas_.push_back({run * tile_width, top, tx * tile_width, bottom});
          run = -1;
        }
      }
    }
    for (int y = first; y < last; ++y)
      std::memcpy(&pixels_[std::size_t(y) * W], frame.pixels + std::size_t(y) * W, W);
  }
  std::memcpy(kept_.colours, frame.colours, sizeof kept_.colours);
  kept_.pointer_visible = frame.pointer_visible;
  kept_.pointer_x = frame.pointer_x;
  kept_.pointer_y = frame.pointer_y;
  known_ = true;
  return areas_;
}

}  // namespace common
