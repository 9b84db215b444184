// Placeholder: replaced by the real FFT.
#include "analysis/fft.h"

namespace analysis {
static uint16_t bitrev[256];
int16_t Points = 256;
uint16_t* BitReversed = bitrev;
int16_t* SinTable = nullptr;
int32_t HRplus = 0, HRminus = 0, HIplus = 0, HIminus = 0;
void InitializeFFT(int16_t) {}
void realfft(int16_t*) {}
}  // namespace analysis
