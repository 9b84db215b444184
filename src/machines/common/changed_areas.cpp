/*
 * Finds the rectangles to redraw by comparing each new frame with a packed copy of the last one.
 * next() collects differing pixels and pointer places into one Band per 16 rows, add_areas turns
 * each band into boxes, and only then does the new frame replace the kept state. The packed copy
 * is either the frame's own or packed_, with kept_packed_ pointing at the one in use. kept_rows
 * and kept_band unpack from there, so they show whatever frame next() saw last.
 */
#include "machines/common/changed_areas.h"

#include <algorithm>
#include <cstring>

#include "machine/packed_pixels.h"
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
constexpr int tile_width = ChangedAreas::tile_width;
static_assert(tile_width == 32);

// Where one band of tile rows differs: per tile column, a bit per pixel
// column that differs in some row, and the rows top .. bottom - 1 that do.
struct Band {
  uint32_t columns[tiles_across] = {};
  int top[tiles_across] = {};
  int bottom[tiles_across] = {};

  void mark(int t, uint32_t bits, int row_top, int row_bottom) {
    // No bits yet means top and bottom still hold their initial zeros, which would pull the
    // minimum up to row 0.
    if (columns[t] == 0) {
      top[t] = row_top;
      bottom[t] = row_bottom;
    } else {
      top[t] = std::min(top[t], row_top);
      bottom[t] = std::max(bottom[t], row_bottom);
    }
    columns[t] |= bits;
  }
};

// Row y of a frame against its packed copy.
void mark_row(Band& band, const uint8_t* row, const uint8_t* packed, int y) {
  uint32_t differing[tiles_across];
  machine::differing_from_packed(row, packed, W, differing);
  for (int t = 0; t < tiles_across; ++t)
    if (differing[t] != 0) band.mark(t, differing[t], y, y + 1);
}

// The part of area a inside rows top .. bottom - 1.
void mark_area(Band& band, const Area& a, int top, int bottom) {
  const int left = std::max(a.left, 0), right = std::min(a.right, W);
  const int row_top = std::max(a.top, top), row_bottom = std::min(a.bottom, bottom);
  if (a.empty() || row_top >= row_bottom || left >= right) return;
  for (int t = left / tile_width; t <= (right - 1) / tile_width; ++t) {
    const int from = std::max(left - t * tile_width, 0), to = std::min(right - t * tile_width, tile_width);
    // Bits from .. to - 1, with 32 apart because shifting a 32-bit value by 32 is undefined.
    // Columns 40 .. 59 fall in tile 1 as from 8, to 28, which gives 0x0FFFFF00.
    const uint32_t bits = (to == 32 ? ~0u : (1u << to) - 1) & ~((1u << from) - 1);
    band.mark(t, bits, row_top, row_bottom);
  }
}

// A rectangle costs its pixels and about this many more to send.
constexpr int area_overhead = 256;
int cost(const Area& a) { return (a.right - a.left) * (a.bottom - a.top) + area_overhead; }

Area bounding(const Area& a, const Area& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// The band's changed boxes, tile by tile, side by side ones joined where one
// rectangle costs less than two.
void add_areas(const Band& band, std::vector<Area>& areas) {
  bool open = false;
  Area run;
  for (int t = 0; t < tiles_across; ++t) {
    const uint32_t bits = band.columns[t];
    if (bits == 0) {
      if (open) areas.push_back(run);
      open = false;
      continue;
    }
    // The lowest set bit is the left edge and the highest, plus one, the right: 0xF0 gives columns
    // 4 .. 7. Both builtins are undefined for 0, which the branch above has taken out.
    const Area box{t * tile_width + __builtin_ctz(bits), band.top[t],
                   t * tile_width + 32 - __builtin_clz(bits), band.bottom[t]};
    if (open) {
      const Area joined = bounding(run, box);
      // Two full 32 x 16 tiles cost 1280 joined and 1536 apart, so they join. Single columns at
      // the outer edges of the same two tiles cost 1280 joined but 544 apart, so they stay two.
      if (cost(joined) <= cost(run) + cost(box)) {
        run = joined;
        continue;
      }
      areas.push_back(run);
    }
    run = box;
    open = true;
  }
  if (open) areas.push_back(run);
}

}  // namespace

ChangedAreas::ChangedAreas() : band_(std::size_t(W) * kept_band_rows) {}

const std::vector<Area>& ChangedAreas::next(const machine::FrameView& frame) {
  areas_.clear();
  // Where the frame keeps its own copy, the previous pixels are there (when
  // they are this machine's previous ones); else in ours.
  const bool shared = frame.kept_packed != nullptr;
  // Pixels are colour indices, so a new colour table can change the look of pixels that compare
  // equal.
  bool whole = !known_ || std::memcmp(frame.colours, kept_.colours, sizeof kept_.colours) != 0;
  if (shared) {
    // The frame's copy serves for comparing only if it holds the previous frame and is the very
    // buffer used last time; a switch from packed_ to a shared copy therefore draws everything
    // once.
    whole = whole || !frame.kept_is_previous || kept_packed_ != frame.kept_packed;
    // Swapping with an empty vector gives the memory back, which clear() would not. An empty
    // packed_ also tells a later frame without a copy to start afresh.
    std::vector<uint8_t>().swap(packed_);
  } else if (packed_.empty()) {
    packed_.assign(machine::packed_screen_bytes, 0);
    whole = true;
  }
  const uint8_t* previous = shared ? frame.kept_packed : packed_.data();
  const bool pointer_moved = frame.pointer_visible != kept_.pointer_visible ||
                             frame.pointer_x != kept_.pointer_x || frame.pointer_y != kept_.pointer_y;
  // A moved, shown or hidden pointer dirties both its old and its new place. The old one comes
  // from kept_, so this must run before kept_ is updated below.
  const Area pointer_was = pointer_moved ? pointer_area(kept_) : Area{};
  const Area pointer_is = pointer_moved ? pointer_area(frame) : Area{};
  const int first = std::clamp(frame.changed_top, 0, H), last = std::clamp(frame.changed_bottom, first, H);
  if (whole) {
    areas_.push_back({0, 0, W, H});
  } else {
    // Goes through all bands, not just those between first and last, because the pointer may have
    // moved outside the changed rows.
    for (int top = 0; top < H; top += tile_height) {
      const int bottom = top + tile_height;
      Band band;
      mark_area(band, pointer_was, top, bottom);
      mark_area(band, pointer_is, top, bottom);
      for (int y = std::max(top, first); y < std::min(bottom, last); ++y)
        mark_row(band, frame.pixels + std::size_t(y) * W,
                 previous + std::size_t(y) * machine::packed_row_bytes, y);
      add_areas(band, areas_);
    }
  }
  // Overwrites the previous pixels, so it has to follow the comparison. Rows outside first .. last
  // are taken as unchanged and keep their old packed bytes, except when the whole screen is drawn.
  if (!shared) {
    const int from = whole ? 0 : first, to = whole ? H : last;
    machine::pack_pixels(frame.pixels + std::size_t(from) * W,
                         &packed_[std::size_t(from) * machine::packed_row_bytes], std::size_t(to - from) * W);
  }
  // A shared copy is borrowed, not owned: kept_rows reads through this pointer later, so the
  // frame's buffer must outlive those calls.
  kept_packed_ = shared ? frame.kept_packed : packed_.data();
  std::memcpy(kept_.colours, frame.colours, sizeof kept_.colours);
  kept_.pointer_visible = frame.pointer_visible;
  kept_.pointer_x = frame.pointer_x;
  kept_.pointer_y = frame.pointer_y;
  known_ = true;
  return areas_;
}

machine::FrameView ChangedAreas::kept_rows(int top, int bottom, uint8_t* rows) const {
  top = std::clamp(top, 0, H);
  bottom = std::clamp(bottom, top, H);
  machine::FrameView view = kept_;
  view.pixels = rows;
  // Screen rows become rows of the cut-out picture: a pointer at row 100 with top 96 is at row 4.
  view.pointer_y = kept_.pointer_y - top;
  view.changed_top = 0;
  view.changed_bottom = bottom - top;
  const std::size_t pixels = std::size_t(bottom - top) * W;
  if (kept_packed_ == nullptr)
    std::memset(rows, 0, pixels);
  else
    machine::unpack_pixels(kept_packed_ + std::size_t(top) * machine::packed_row_bytes, rows, pixels);
  return view;
}

machine::FrameView ChangedAreas::kept_band(int top, int bottom) {
  // The buffer holds 16 rows, so a request for rows 40 .. 99 yields 40 .. 55; the view's
  // changed_bottom tells how many came.
  return kept_rows(top, std::min(bottom, top + kept_band_rows), band_.data());
}

}  // namespace common
