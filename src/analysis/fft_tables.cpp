// The coefficient tables of the real FFT, built once at start-up.
#include <cmath>

#include "analysis/fft.h"
#include "analysis/realfft_detail.h"
#include "pc/console.h"
#include "pc/memory.h"
#include "pc/runtime.h"

namespace analysis {

int16_t Points = 0;
uint16_t* BitReversed = nullptr;
int16_t* SinTable = nullptr;
int32_t HRplus = 0, HRminus = 0, HIplus = 0, HIminus = 0;

namespace {

void fill_bit_reversed() {
  for (int j = 0; j < Points; ++j) {
    int r = 0;
    // Each pass shifts r down and adds Points for a set bit, giving twice the reversed index, the
    // offset of a (re, im) pair. With Points = 8, j = 3 goes 0, 8, 12: reversed 6, doubled.
    for (int e = Points / 2; e > 0; e >>= 1) r = ((j & e) != 0 ? Points : 0) + (r >> 1);
    BitReversed[j] = static_cast<uint16_t>(r);
  }
}

// Pairs (-sin, -cos) of 2*pi*k/N scaled by 32768, stored at BitReversed[k].
void fill_sin_table() {
  for (int k = 0; k < Points; ++k) {
    double angle = (k * 6.283185307179586) / (2.0 * Points);
    // At k = 0 the cosine entry is -32768, which fits 16 bits where +32768 would not.
    SinTable[BitReversed[k]] = static_cast<int16_t>(std::floor(-32768.0 * std::sin(angle) + 0.5));
    SinTable[BitReversed[k] + 1] = static_cast<int16_t>(std::floor(-32768.0 * std::cos(angle) + 0.5));
  }
}

}  // namespace

void InitializeFFT(int16_t fftlen) {
  // Set first: the allocation sizes and both fill loops use it.
  Points = static_cast<int16_t>(fftlen / 2);
  SinTable = static_cast<int16_t*>(farmalloc(2 * static_cast<std::size_t>(Points) * sizeof(int16_t)));
  if (SinTable == nullptr) {
    con_printf("Error allocating memory for Sine table.\n");
    pc::exit_program(1);
  }
  BitReversed = static_cast<uint16_t*>(farmalloc(static_cast<std::size_t>(Points) * sizeof(uint16_t)));
  if (BitReversed == nullptr) {
    con_printf("Error allocating memory for BitReversed.\n");
    pc::exit_program(1);
  }
  // The order matters: the sine table is stored through BitReversed, and prepare_fft_paths needs
  // both tables finished.
  fill_bit_reversed();
  fill_sin_table();
  prepare_fft_paths();
}

}  // namespace analysis
