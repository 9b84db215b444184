// Where the 640 x 480 screen sits in a video picture, and how its colours are
// stored: planar YUV (limited range, BT.601 or BT.709) or packed RGB.
#pragma once

#include <optional>

namespace video {

// The screen shown as shown_width x shown_height at (left, top) in a width x
// height picture whose rest is black: scaled by `scale`, nearest neighbour,
// when that is shown_width / 640, else area-averaged (sharp_scale.h). Offsets
// and sizes are even.
struct Placement {
  int width = 640;
  int height = 480;
  int scale = 1;
  int left = 0;
  int top = 0;
  int shown_width = 640;
  int shown_height = 480;
  bool whole() const { return shown_width == 640 * scale && shown_height == 480 * scale; }
};

constexpr int max_scale = 8;
constexpr int max_width = 7680;
constexpr int max_height = 4320;

Placement scaled(int scale);
// The screen filling the picture's height or width, centred: at a whole-number
// scale when that fills it, else area-averaged; nullopt when the size is
// smaller than the screen, odd, or above max_width x max_height.
std::optional<Placement> fitted(int width, int height);

enum class PixelLayout {
  yuv420,  // planes Y, Cb, Cr; chroma halved both ways
  yuv444,  // planes Y, Cb, Cr at full size
  bgr0,    // one plane of 4 bytes a pixel: blue, green, red, 0
  pal8,    // one plane of colour indices (16 for the border) and a palette
};

enum class Matrix { bt601, bt709 };

// BT.709 from 720 rows up, BT.601 below.
Matrix matrix_for(const Placement& placement);

}  // namespace video
