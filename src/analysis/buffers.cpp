// Placeholder: replaced by the buffers and windows.
#include "analysis/buffers.h"

#include "core/fixed_settings.h"

namespace analysis {
static int16_t block0[512], block1[512], work[512], table[512];
int16_t* buffer[2] = {block0, block1};
std::atomic<int16_t> flag[2];
int16_t* fftdata = work;
int16_t* wind = table;
int16_t lasty[639];
int16_t windfunc = 0;
double alpha = 0.0;
void setup_buffers(int16_t) {
  for (auto& v : lasty) v = 450;
}
void compute_window_function() {
  for (auto& w : table) w = 32767;
}
}  // namespace analysis
