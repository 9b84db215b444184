// A clean screen and display state for drawing tests, and the frame steps
// that lead to a mode's drawing.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "pc/screen.h"

namespace display_testing {

enum Mode { normal = 1, voice = 2, bass_center_treble = 3, center = 4, inverse = 5, raw_sinus = 6, grid = 7 };

using Bands = std::array<int16_t, 14>;
Bands all_bands(int16_t value);

// Exactly this mode flag set.
void set_mode(int mode);

class DisplayTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // One frame of band values through the frame loop's steps 9, 12, 13 and 15:
  // the reset on nullstill, the mapping, the mode's drawing, remembering.
  void frame(const Bands& bands);
  void frame(int16_t every_band) { frame(all_bands(every_band)); }

  static uint8_t at(int x, int y) { return pc::screen().pixels[y][x]; }
  // Whether every pixel of the rectangle (inclusive) has this colour.
  static bool all_of(int x1, int y1, int x2, int y2, uint8_t colour);
  // Whether the rectangle looks as `text` drawn alone at (x, y) in colour 1
  // with this justification on a blank screen.
  static bool shows_text(int x1, int y1, int x2, int y2, int x, int y, const std::string& text,
                         int horiz_justify = 0);
};

}  // namespace display_testing
