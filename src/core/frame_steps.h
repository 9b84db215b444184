// The steps of one frame, each on the module-level state.
#pragma once

#include <cstdint>

namespace core {

// Windows buffer[process_buffer] into fftdata; returns the clipping mark.
bool condition_block();
// Integer square root by Newton steps from 32 (within 1 of the true root; 0 gives 1).
uint32_t integer_magnitude(uint32_t power);
// Display value of column k from bin power, before the top limit.
int32_t column_row(int k, uint32_t magnitude);
// soyle_tmp and lasty from the transformed fftdata (drawing Voice Analyzer columns).
void compute_display_values();
// stolpe[1..14] from soyle_tmp by the band table (or the fixed three-band table).
void compute_band_values();
// The background flash of one frame.
void background_flash(bool clip);
// The band pairs the three-band display uses whatever the range.
struct BandPair {
  int16_t a, b;
};
extern const BandPair three_band_pairs[15];

}  // namespace core
