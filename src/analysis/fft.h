// Fixed-point real FFT.
#pragma once

#include <cstdint>

namespace analysis {

extern int16_t Points;
extern uint16_t* BitReversed;
extern int16_t* SinTable;
extern int32_t HRplus, HRminus, HIplus, HIminus;

// Must run before realfft: it allocates and fills the tables that the transform reads.
void InitializeFFT(int16_t fftlen);
void realfft(int16_t* data);

}  // namespace analysis
