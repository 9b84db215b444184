// The screen at a size that is no whole multiple of it: each picture pixel is
// the area average of the screen pixels it covers, which is what scaling by
// nearest neighbour up to the next whole multiple and then averaging areas
// down gives. Lines stay one picture pixel of full colour plus at most one of
// a blend on each side.
#pragma once

#include <cstdint>
#include <vector>

namespace video {

class SharpScaler {
 public:
  // The screen shown as shown_w x shown_h at (left, top) in a width x height plane.
  SharpScaler(int shown_w, int shown_h, int left, int top, int width, int height);
  // One channel: lut[0..15] for the colours, lut[16] for the border; samples
  // `step` bytes apart, rows `stride` bytes apart.
  void write(const uint8_t* indices, const uint8_t lut[17], uint8_t* out, int step, int stride);

 private:
  struct Tap {
    int first;   // screen pixel
    int weight;  // on `first`; the rest of span on first + 1
  };
  int shown_w_, shown_h_, left_, top_, width_, height_;
  std::vector<Tap> xs_, ys_;
  std::vector<uint32_t> rows_[2];  // two screen rows averaged across
};

}  // namespace video
