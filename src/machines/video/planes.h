// The screen's colour indices straight into an encoder's picture planes: the
// 16 colours go through a small lookup table per frame, pixels are scaled by
// nearest neighbour, so one-pixel lines stay sharp and colours stay exact.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "machine/machine.h"
#include "machines/video/layout.h"
#include "machines/video/sharp_scale.h"

namespace video {

struct Planes {
  uint8_t* data[3] = {};
  int stride[3] = {};
};

// Y, Cb, Cr (limited range) of an 8-bit RGB colour.
struct Ycc {
  uint8_t y, cb, cr;
};
Ycc to_ycc(const uint8_t rgb[3], Matrix matrix);

class PlaneWriter {
 public:
  PlaneWriter(const Placement& placement, PixelLayout layout, Matrix matrix);
  // Writes every byte of the picture (borders included).
  void write(const machine::FrameView& frame, const Planes& planes);

 private:
  void write_sharp(const machine::FrameView& frame, const uint8_t rgb[17][3], const Planes& planes);
  void chroma_averaged(const machine::FrameView& frame, const uint8_t lut[17], uint8_t* out, int stride);

  Placement placement_;
  PixelLayout layout_;
  Matrix matrix_;
  std::vector<uint8_t> scratch_;         // full-size chroma for 4:2:0 at odd scales
  std::optional<SharpScaler> sharp_[2];  // full size and half size, where not whole
};

}  // namespace video
