// A freshly opened graphics screen and pixel probes for the drawing tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "pc/graphics.h"
#include "pc/screen.h"

namespace graphics_testing {

struct Box {
  int left, top, right, bottom;  // inclusive
  bool operator==(const Box&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")";
}

class GraphicsTest : public testing::Test {
 protected:
  void SetUp() override {
    pc::fail_next_initgraph(grOk);
    int driver = VGA, mode = VGAHI;
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), grOk);
  }

  static int pixel(int x, int y) { return pc::screen().pixels[y][x]; }

  // Number of pixels of the colour in the inclusive box (the whole screen by default).
  static int count(int colour, Box b = {0, 0, pc::screen_width - 1, pc::screen_height - 1}) {
    int n = 0;
    for (int y = b.top; y <= b.bottom; ++y)
      for (int x = b.left; x <= b.right; ++x) n += pixel(x, y) == colour;
    return n;
  }

  // The smallest box holding every pixel that is not colour 0; left > right when none.
  static Box ink_box() {
    Box b{pc::screen_width, pc::screen_height, -1, -1};
    for (int y = 0; y < pc::screen_height; ++y)
      for (int x = 0; x < pc::screen_width; ++x)
        if (pixel(x, y) != 0) {
          b.left = std::min(b.left, x);
          b.top = std::min(b.top, y);
          b.right = std::max(b.right, x);
          b.bottom = std::max(b.bottom, y);
        }
    return b;
  }
};

}  // namespace graphics_testing
