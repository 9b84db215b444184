// A rectangle of screen pixels: columns left .. right - 1, rows top .. bottom - 1.
#pragma once

namespace common {

struct Area {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool empty() const { return left >= right || top >= bottom; }
  bool operator==(const Area&) const = default;
};

}  // namespace common
