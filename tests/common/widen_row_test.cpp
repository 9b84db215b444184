// Whole-number widening of a row: every pixel repeated, on every path.
#include "machines/common/widen_row.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(WidenRow, RepeatsEachPixelScaleTimes) {
  for (int width : {1, 3, 4, 7, 640}) {
    for (int scale : {1, 2, 3, 4}) {
      std::vector<uint32_t> src(static_cast<std::size_t>(width));
      // The unsigned product wraps and scatters the colours, so neighbouring pixels differ and a
      // shifted or miscounted repeat is noticed.
      for (int x = 0; x < width; ++x) src[std::size_t(x)] = 0xFF000000u | uint32_t(x * 2654435761u >> 8);
      // One extra element stands guard: width 3 at scale 2 fills elements 0 to 5, and element 6
      // must keep its marker.
      std::vector<uint32_t> dst(std::size_t(width * scale) + 1, 0xDEADBEEFu);
      common::widen_row(src.data(), width, scale, dst.data());
      for (int x = 0; x < width * scale; ++x)
        ASSERT_EQ(dst[std::size_t(x)], src[std::size_t(x / scale)])
            << "width " << width << " scale " << scale;
      EXPECT_EQ(dst.back(), 0xDEADBEEFu) << "wrote past the row";
    }
  }
}

}  // namespace
