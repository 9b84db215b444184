// Placeholder: replaced by the scales.
#include "analysis/scales.h"

namespace analysis {
int16_t x[639];
uint16_t yscale[639];
int16_t shift = 16;
int16_t ys = 1;
void setup_xscale() {}
void setup_linscales() {}
}  // namespace analysis
