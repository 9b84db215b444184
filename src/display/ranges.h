// Spectrum ranges: the band table of the 14 bars.
#pragma once

#include <cstdint>

namespace display {

struct Band {
  int16_t a;  // first column index
  int16_t b;  // last column index
};
extern int16_t bar_range;
extern Band band[15];  // bars 1..14 (s1a/s1b .. s14a/s14b)

void change_bar_ranges();

}  // namespace display
