/*
 * Turns a frame of colour indices into the planes an encoder reads. Each write builds a 17-entry
 * table, sixteen colours plus black for the border, converts it once to the target layout and then
 * only looks pixels up. Whole scales go through scale_into, other sizes through the SharpScalers
 * made in the constructor. The constructor sizes its helpers by the same placement and layout
 * tests that the write path branches on, so both must change together.
 */
#include "machines/video/planes.h"

#include <cmath>
#include <cstring>

#include "machines/common/render_frame.h"

namespace video {

namespace {

constexpr int border = 16;  // lookup entry for the black around the screen
constexpr int src_w = machine::screen_width;
constexpr int src_h = machine::screen_height;

// Four bytes assigned as one value, so scale_into can handle a bgr0 pixel like a single sample;
// array order fixes the byte order in memory.
struct Pixel4 {
  uint8_t b[4];
};

// The screen scaled by `scale` at (left, top) into a width x height plane of T.
template <class T>
void scale_into(const uint8_t* indices, const T lut[17], int scale, int left, int top, int width, int height,
                uint8_t* out, int stride) {
  const int right = left + src_w * scale;
  // Stride counts bytes, so the offset is applied before the cast to T.
  auto row_at = [&](int y) { return reinterpret_cast<T*>(out + static_cast<std::ptrdiff_t>(y) * stride); };
  auto border_row = [&](int y) {
    T* row = row_at(y);
    for (int x = 0; x < width; ++x) row[x] = lut[border];
  };
  for (int y = 0; y < top; ++y) border_row(y);
  for (int r = 0; r < src_h; ++r) {
    const uint8_t* src = indices + static_cast<std::ptrdiff_t>(r) * src_w;
    int y0 = top + r * scale;
    T* row = row_at(y0);
    for (int x = 0; x < left; ++x) row[x] = lut[border];
    T* p = row + left;
    if (scale == 1) {
      // The mask keeps a pixel within the 16 colours, so it cannot pick the border entry 16.
      for (int x = 0; x < src_w; ++x) p[x] = lut[src[x] & 15];
    } else if (scale == 2) {
      for (int x = 0; x < src_w; ++x) p[2 * x] = p[2 * x + 1] = lut[src[x] & 15];
    } else {
      for (int x = 0; x < src_w; ++x) {
        T v = lut[src[x] & 15];
        for (int i = 0; i < scale; ++i) *p++ = v;
      }
    }
    for (int x = right; x < width; ++x) row[x] = lut[border];
    // The finished row, side borders included, is copied to the other scale - 1 rows; at scale 1
    // nothing is copied.
    for (int i = 1; i < scale; ++i) std::memcpy(row_at(y0 + i), row, sizeof(T) * width);
  }
  for (int y = top + src_h * scale; y < height; ++y) border_row(y);
}

// Clamping comes first because the cast to a byte would wrap a value outside 0..255.
uint8_t clamp_round(double v) {
  return static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
}

}  // namespace

// White has luma 255 and gives 16 + 219 = 235 with both chroma at 128. Pure blue has b - luma =
// 255 * (1 - kb), so its Cb is 128 + 224 / 255 * 127.5 = 240 with either matrix.
Ycc to_ycc(const uint8_t rgb[3], Matrix matrix) {
  const double kr = matrix == Matrix::bt709 ? 0.2126 : 0.299;
  const double kb = matrix == Matrix::bt709 ? 0.0722 : 0.114;
  const double r = rgb[0], g = rgb[1], b = rgb[2];
  const double luma = kr * r + (1 - kr - kb) * g + kb * b;
  return {clamp_round(16 + 219.0 / 255 * luma), clamp_round(128 + 224.0 / 255 * (b - luma) / (2 * (1 - kb))),
          clamp_round(128 + 224.0 / 255 * (r - luma) / (2 * (1 - kr)))};
}

PlaneWriter::PlaneWriter(const Placement& placement, PixelLayout layout, Matrix matrix)
    : placement_(placement), layout_(layout), matrix_(matrix) {
  const Placement& p = placement_;
  if (!p.whole()) {
    sharp_[0].emplace(p.shown_width, p.shown_height, p.left, p.top, p.width, p.height);
    // The halves are integer divisions, exact only for even sizes and offsets. Only yuv420 chroma
    // uses this scaler.
    sharp_[1].emplace(p.shown_width / 2, p.shown_height / 2, p.left / 2, p.top / 2, p.width / 2,
                      p.height / 2);
  } else if (layout_ == PixelLayout::yuv420 && p.scale % 2 != 0) {
    scratch_.resize(static_cast<std::size_t>(p.width) * p.height);
  }
}

void PlaneWriter::chroma_averaged(const machine::FrameView& frame, const uint8_t lut[17], uint8_t* out,
                                  int stride) {
  const Placement& p = placement_;
  // At an odd scale a 2 x 2 block can straddle screen pixels: at scale 3 with an even left border,
  // columns 2 and 3 of the screen area belong to different ones. So the channel is drawn at full
  // size first and then averaged; samples 100, 100, 200, 200 give 602 / 4 = 150. The scratch plane
  // is overwritten by each call.
  scale_into(frame.pixels, lut, p.scale, p.left, p.top, p.width, p.height, scratch_.data(), p.width);
  for (int y = 0; y < p.height / 2; ++y) {
    const uint8_t* a = &scratch_[static_cast<std::size_t>(2 * y) * p.width];
    const uint8_t* b = a + p.width;
    uint8_t* row = out + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < p.width / 2; ++x)
      row[x] = static_cast<uint8_t>((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) / 4);
  }
}

void PlaneWriter::write_sharp(const machine::FrameView& frame, const uint8_t rgb[17][3],
                              const Planes& planes) {
  uint8_t lut[4][17] = {};
  if (layout_ == PixelLayout::bgr0) {
    // Reverses RGB to blue, green, red. lut[3] stays zero, so the fourth pass below writes the
    // padding byte as 0.
    for (int i = 0; i < 17; ++i)
      for (int c = 0; c < 3; ++c) lut[c][i] = rgb[i][2 - c];
    for (int c = 0; c < 4; ++c)
      sharp_[0]->write(frame.pixels, lut[c], planes.data[0] + c, 4, planes.stride[0]);
    return;
  }
  for (int i = 0; i < 17; ++i) {
    Ycc v = to_ycc(rgb[i], matrix_);
    lut[0][i] = v.y;
    lut[1][i] = v.cb;
    lut[2][i] = v.cr;
  }
  for (int c = 0; c < 3; ++c) {
    SharpScaler& s = *sharp_[c > 0 && layout_ == PixelLayout::yuv420 ? 1 : 0];
    s.write(frame.pixels, lut[c], planes.data[c], 1, planes.stride[c]);
  }
}

void PlaneWriter::write(const machine::FrameView& frame, const Planes& planes) {
  const Placement& p = placement_;
  // Entry 16 is not filled from the frame and stays zero, which makes the border black.
  uint8_t rgb[17][3] = {};
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) rgb[i][c] = common::widen_channel(frame.colours[i][c] & 63);
  if (!p.whole()) {
    write_sharp(frame, rgb, planes);
    return;
  }
  if (layout_ == PixelLayout::pal8) {  // the indices themselves, the 16 colours as the palette
    // An identity table: border pixels carry index 16, so the palette needs its black entry there.
    uint8_t same[17];
    for (int i = 0; i < 17; ++i) same[i] = static_cast<uint8_t>(i);
    scale_into(frame.pixels, same, p.scale, p.left, p.top, p.width, p.height, planes.data[0],
               planes.stride[0]);
    // Palette entries are native 32-bit words with opaque alpha on top, then red, green and blue.
    // All 256 are written, those past 16 as zero.
    auto* palette = reinterpret_cast<uint32_t*>(planes.data[1]);
    for (int i = 0; i < 256; ++i)
      palette[i] =
          i < 17 ? 0xff000000u | uint32_t(rgb[i][0]) << 16 | uint32_t(rgb[i][1]) << 8 | rgb[i][2] : 0;
    return;
  }
  if (layout_ == PixelLayout::bgr0) {
    Pixel4 lut[17];
    for (int i = 0; i < 17; ++i) lut[i] = {{rgb[i][2], rgb[i][1], rgb[i][0], 0}};
    scale_into(frame.pixels, lut, p.scale, p.left, p.top, p.width, p.height, planes.data[0],
               planes.stride[0]);
    return;
  }
  uint8_t lut[3][17];
  for (int i = 0; i < 17; ++i) {
    Ycc v = to_ycc(rgb[i], matrix_);
    lut[0][i] = v.y;
    lut[1][i] = v.cb;
    lut[2][i] = v.cr;
  }
  scale_into(frame.pixels, lut[0], p.scale, p.left, p.top, p.width, p.height, planes.data[0],
             planes.stride[0]);
  // At scale 4, half-size chroma is simply the screen at scale 2 with halved offsets; an odd scale
  // has no whole half and must be averaged.
  for (int c = 1; c < 3; ++c) {
    if (layout_ == PixelLayout::yuv444)
      scale_into(frame.pixels, lut[c], p.scale, p.left, p.top, p.width, p.height, planes.data[c],
                 planes.stride[c]);
    else if (p.scale % 2 == 0)  // each 2 x 2 chroma sample lies inside one screen pixel
      scale_into(frame.pixels, lut[c], p.scale / 2, p.left / 2, p.top / 2, p.width / 2, p.height / 2,
                 planes.data[c], planes.stride[c]);
    else
      chroma_averaged(frame, lut[c], planes.data[c], planes.stride[c]);
  }
}

}  // namespace video
