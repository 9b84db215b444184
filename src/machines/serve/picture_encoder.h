// The live picture's messages. Each is: the picture number (4 bytes, little
// endian), the first and one past the last row it holds (2 bytes each), the
// 16 colours as 8-bit red, green, blue (48 bytes), when the picture was
// presented (microseconds since 1970, CLOCK_REALTIME, 8 bytes little endian),
// then those rows, 320 bytes each, two pixels a byte (the left one in the low
// four bits).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace serve {

constexpr std::size_t picture_header_bytes = 64;

class PictureEncoder {
 public:
  PictureEncoder();
  // The rows the view names as changed, presented at `presented_us`; keeps
  // the whole picture for whole().
  std::string changes(const machine::FrameView& view, uint64_t presented_us);
  // The whole picture as last given to changes().
  std::string whole() const;
  uint32_t number() const { return number_; }

 private:
  std::string message(int top, int bottom) const;
  std::vector<uint8_t> packed_;  // the whole picture, two pixels a byte
  uint8_t colours_[16][3] = {};
  uint32_t number_ = 0;
  uint64_t presented_us_ = 0;
};

}  // namespace serve
