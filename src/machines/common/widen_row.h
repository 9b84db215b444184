// Whole-number scaling across one row of 32-bit pixels.
#pragma once

#include <cstdint>

namespace common {

// dst[x * scale + k] = src[x] for x < width and k < scale.
void widen_row(const uint32_t* src, int width, int scale, uint32_t* dst);

}  // namespace common
