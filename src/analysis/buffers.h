// Sample buffers and window functions.
#pragma once

#include <atomic>
#include <cstdint>

namespace analysis {

extern int16_t* buffer[2];            // the two recording blocks
extern std::atomic<int16_t> flag[2];  // block-full marks, shared with interrupt time
extern int16_t* fftdata;              // FFT work area
extern int16_t* wind;                 // window table, Q15
extern int16_t lasty[639];            // rows of the trace drawn last, per column
extern int16_t windfunc;              // 0 Hamming .. 6 Rectangular
extern double alpha;                  // Gaussian width, 0.0

void setup_buffers(int16_t n);
void compute_window_function();

}  // namespace analysis
