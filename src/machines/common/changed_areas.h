// What a machine that keeps its last picture (a window surface) must redraw:
// the areas where the new frame's pixels differ from the last frame's, found
// tile by tile inside the rows the frame names as changed, and where the
// pointer was and is. Uses the frame's own copy of the last frame (packed two
// pixels a byte), or keeps one, for that and for redraws.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/machine.h"
#include "machines/common/area.h"

namespace common {

class ChangedAreas {
 public:
  // Tiles of 32 x 16 pixels: 20 across, 30 down.
  static constexpr int tile_width = 32;
  static constexpr int tile_height = 16;

  ChangedAreas();

  // The areas that differ from the last frame given (the whole screen at
  // first, after forget() and when the colours changed): in each band of
  // tiles, top down, the box of each changed tile's changed pixels, boxes
  // side by side joined where one rectangle costs less to send than two.
  // The kept frame becomes this one.
  const std::vector<Area>& next(const machine::FrameView& frame);
  // The kept picture is gone: the next frame is drawn whole.
  void forget() { known_ = false; }
  // Rows top .. bottom - 1 of the last frame given, for redraws between
  // presents, as a picture of their own: unpacked into rows (640 bytes a
  // row), its first row is row top, with the frame's colours and pointer
  // (moved up by top). Black before the first frame.
  machine::FrameView kept_rows(int top, int bottom, uint8_t* rows) const;
  // The same into a buffer of ours, for at most kept_band_rows rows; the view
  // holds until the next call.
  static constexpr int kept_band_rows = tile_height;
  machine::FrameView kept_band(int top, int bottom);

 private:
  std::vector<uint8_t> packed_;           // only for frames that keep no copy
  const uint8_t* kept_packed_ = nullptr;  // the last frame's pixels, two a byte
  machine::FrameView kept_;               // its colours and pointer
  bool known_ = false;
  std::vector<Area> areas_;
  std::vector<uint8_t> band_;  // kept rows unpacked for a redraw
};

}  // namespace common
