// Placeholder: replaced by the image format.
#include "pc/image.h"

namespace pc {
ImageBytes make_image(int width, int height, const std::function<int(int, int)>& colour_at) {
  ImageBytes bytes{uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8)};
  int row_bytes = (width + 1) / 2;
  for (int y = 0; y < height; ++y)
    for (int b = 0; b < row_bytes; ++b) {
      int hi = colour_at(2 * b, y) & 15;
      int lo = 2 * b + 1 < width ? colour_at(2 * b + 1, y) & 15 : 0;
      bytes.push_back(uint8_t(hi << 4 | lo));
    }
  return bytes;
}
int image_width(const void* image) {
  auto p = static_cast<const uint8_t*>(image);
  return p[0] | p[1] << 8;
}
int image_height(const void* image) {
  auto p = static_cast<const uint8_t*>(image);
  return p[2] | p[3] << 8;
}
int image_pixel(const void* image, int x, int y) {
  auto p = static_cast<const uint8_t*>(image);
  int row_bytes = (image_width(image) + 1) / 2;
  uint8_t b = p[4 + y * row_bytes + x / 2];
  return x % 2 == 0 ? b >> 4 : b & 15;
}
}  // namespace pc
