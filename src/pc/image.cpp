/*
 * Packs colour indices two to a byte behind a four-byte size header, and reads the sides or a
 * single pixel back out of such a block.
 */
#include "pc/image.h"

#include <algorithm>

namespace pc {

namespace {
constexpr int header_bytes = 4;
constexpr int max_side = 0xFFFF;

// Rounds up so that an odd last pixel still gets a byte: width 5 takes 3 bytes.
int row_bytes(int width) { return (width + 1) / 2; }
const uint8_t* bytes_of(const void* image) { return static_cast<const uint8_t*>(image); }
}  // namespace

ImageBytes make_image(int width, int height, const std::function<int(int x, int y)>& colour_at) {
  // The header has 16 bits for each side, so larger values are cut to 65535; a negative side
  // becomes 0 and gives an image without pixels.
  width = std::clamp(width, 0, max_side);
  height = std::clamp(height, 0, max_side);
  ImageBytes bytes{uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8)};
  bytes.reserve(header_bytes + size_t(row_bytes(width)) * size_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; x += 2) {
      const int high = colour_at(x, y) & 15;
      // With an odd width the last low nibble is 0, and colour_at is not asked for a column past
      // the edge.
      const int low = x + 1 < width ? colour_at(x + 1, y) & 15 : 0;
      bytes.push_back(uint8_t(high << 4 | low));
    }
  return bytes;
}

int image_width(const void* image) { return bytes_of(image)[0] | bytes_of(image)[1] << 8; }

int image_height(const void* image) { return bytes_of(image)[2] | bytes_of(image)[3] << 8; }

int image_pixel(const void* image, int x, int y) {
  if (x < 0 || y < 0 || x >= image_width(image) || y >= image_height(image)) return 0;
  const uint8_t b =
      bytes_of(image)[header_bytes + size_t(y) * size_t(row_bytes(image_width(image))) + size_t(x / 2)];
  return x % 2 == 0 ? b >> 4 : b & 15;
}

}  // namespace pc
