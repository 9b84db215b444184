// Stored images in our own format: width and height as little-endian 16-bit
// values, then the rows of 4-bit colour indices, two per byte (high nibble
// first), each row padded to a whole byte. putimage() takes a pointer to it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace pc {

using ImageBytes = std::vector<uint8_t>;

ImageBytes make_image(int width, int height, const std::function<int(int x, int y)>& colour_at);
int image_width(const void* image);
int image_height(const void* image);
// Colour index of a pixel; 0 outside the image.
int image_pixel(const void* image, int x, int y);

}  // namespace pc
