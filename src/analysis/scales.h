// Frequency and amplitude scales: FFT bin and gain of each screen column.
#pragma once

#include <cstdint>

namespace analysis {

extern int16_t x[639];        // bin of screen column k + 1, -1 for none
extern uint16_t yscale[639];  // amplitude factor, scaled by 2^shift
extern int16_t shift;
extern int16_t ys;  // sensitivity step 1..21

void setup_xscale();
void setup_linscales();

}  // namespace analysis
