#include "machines/common/changed_areas.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

constexpr int tiles_across = W / ChangedAreas::tile_width;
static_assert(tiles_across <= 32);

// Bit t set where tile column t of two rows differs.
uint32_t changed_tiles(const uint8_t* a, const uint8_t* b) {
  static_assert(ChangedAreas::tile_width == 32);
  uint32_t mask = 0;
  for (int t = 0; t < tiles_across; ++t, a += 32, b += 32) {
#if defined(__SSE2__)
    const __m128i lo = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
    const __m128i hi = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16)));
    if (_mm_movemask_epi8(_mm_and_si128(lo, hi)) != 0xFFFF) mask |= 1u << t;
#else
    if (std::memcmp(a, b, 32) != 0) mask |= 1u << t;
#endif
  }
  return mask;
}

// Bit t set for each tile column the area crosses, when it crosses rows top .. bottom - 1.
uint32_t tiles_under(const Area& a, int top, int bottom) {
  const int left = std::max(a.left, 0), right = std::min(a.right, W);
  if (a.empty() || a.bottom <= top || bottom <= a.top || left >= right) return 0;
  uint32_t mask = 0;
  for (int t = left / ChangedAreas::tile_width; t <= (right - 1) / ChangedAreas::tile_width; ++t)
    mask |= 1u << t;
  return mask;
}

}  // namespace

ChangedAreas::ChangedAreas() : pixels_(std::size_t(W) * H, 0) { kept_.pixels = pixels_.data(); }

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
    for (int top = 0; top < H; top += tile_height) {
      const int bottom = top + tile_height;
      uint32_t mask = tiles_under(pointer_was, top, bottom) | tiles_under(pointer_is, top, bottom);
      for (int y = std::max(top, first); y < std::min(bottom, last); ++y) {
        const std::size_t at = std::size_t(y) * W;
        mask |= changed_tiles(frame.pixels + at, &pixels_[at]);
      }
      for (int t = 0; t < tiles_across;) {
        if ((mask >> t & 1u) == 0) {
          ++t;
          continue;
        }
        const int run = t;
        while (t < tiles_across && (mask >> t & 1u) != 0) ++t;
        areas_.push_back({run * tile_width, top, t * tile_width, bottom});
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
