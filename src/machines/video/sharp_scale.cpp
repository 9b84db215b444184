/*
 * Resamples the indexed screen to a size that is not a whole multiple of it, one channel per call.
 * The constructor works out, for each output column and row, the first screen pixel covered and
 * its share; write blends across into two cached rows and then blends those down. Weights stay
 * integers until a single rounded division at the end.
 */
#include "machines/video/sharp_scale.h"

#include <algorithm>

#include "machine/machine.h"

namespace video {

namespace {

constexpr int src_w = machine::screen_width;
constexpr int src_h = machine::screen_height;

// Output pixel i spans [i * src, (i + 1) * src) in units where a screen pixel
// spans `shown`; it covers at most two screen pixels as long as shown >= src.
std::vector<int> firsts_and_weights(int shown, int src, std::vector<int>& weights) {
  std::vector<int> firsts(shown);
  weights.resize(shown);
  for (int i = 0; i < shown; ++i) {
    // With src 3 and shown 5, output pixel 1 spans 3 to 6; the boundary at 5 gives screen pixel 0
    // a weight of 2 and leaves 1 for the next.
    const long begin = long(i) * src, end = begin + src;
    const int first = int(begin / shown);
    const long boundary = long(first + 1) * shown;
    firsts[i] = first;
    weights[i] = int(std::min(end, boundary) - begin);
  }
  return firsts;
}

}  // namespace

SharpScaler::SharpScaler(int shown_w, int shown_h, int left, int top, int width, int height)
    : shown_w_(shown_w), shown_h_(shown_h), left_(left), top_(top), width_(width), height_(height) {
  std::vector<int> w;
  std::vector<int> f = firsts_and_weights(shown_w, src_w, w);
  for (int i = 0; i < shown_w; ++i) xs_.push_back({f[i], w[i]});
  f = firsts_and_weights(shown_h, src_h, w);
  for (int i = 0; i < shown_h; ++i) ys_.push_back({f[i], w[i]});
  for (auto& row : rows_) row.resize(shown_w);
}

void SharpScaler::write(const uint8_t* indices, const uint8_t lut[17], uint8_t* out, int step, int stride) {
  const uint8_t black = lut[16];
  auto row_at = [&](int y) { return out + static_cast<std::ptrdiff_t>(y) * stride; };
  auto fill = [&](uint8_t* row, int from, int to) {
    for (int x = from; x < to; ++x) row[x * step] = black;
  };
  // A screen row across: weights out of src_w.
  auto across = [&](int r, std::vector<uint32_t>& into) {
    // The last output row asks for one row past the screen, with weight 0; clamping keeps that
    // read in bounds. The column lookup below does the same.
    const uint8_t* src = indices + static_cast<std::ptrdiff_t>(std::min(r, src_h - 1)) * src_w;
    for (int x = 0; x < shown_w_; ++x) {
      const Tap t = xs_[x];
      const int next = std::min(t.first + 1, src_w - 1);
      into[x] =
          uint32_t(t.weight) * lut[src[t.first] & 15] + uint32_t(src_w - t.weight) * lut[src[next] & 15];
    }
  };
  for (int y = 0; y < top_; ++y) fill(row_at(y), 0, width_);
  // The screen rows now in rows_, -1 for none. Neighbouring output rows often share them, so a row
  // is recomputed only when it changes.
  int held[2] = {-1, -1};
  // The sum of all weights for one sample; 255 times this plus half of it must fit in 32 bits.
  constexpr uint32_t whole = uint32_t(src_w) * src_h;
  for (int y = 0; y < shown_h_; ++y) {
    const Tap t = ys_[y];
    for (int k = 0; k < 2; ++k) {
      const int r = t.first + k;
      if (held[k] == r) continue;
      // When the tap moves down one screen row, the old second row becomes the first by a swap
      // instead of being computed again.
      if (held[1 - k] == r) {
        std::swap(rows_[0], rows_[1]);
        std::swap(held[0], held[1]);
        if (held[k] == r) continue;
      }
      across(r, rows_[k]);
      held[k] = r;
    }
    uint8_t* row = row_at(top_ + y);
    fill(row, 0, left_);
    const uint32_t a = uint32_t(t.weight), b = uint32_t(src_h) - a;
    uint8_t* p = row + static_cast<std::ptrdiff_t>(left_) * step;
    for (int x = 0; x < shown_w_; ++x)
      p[x * step] = uint8_t((a * rows_[0][x] + b * rows_[1][x] + whole / 2) / whole);
    fill(row, left_ + shown_w_, width_);
  }
  for (int y = top_ + shown_h_; y < height_; ++y) fill(row_at(y), 0, width_);
}

}  // namespace video
