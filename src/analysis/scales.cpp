// Column tables: the FFT bin shown in each of the 639 screen columns and the
// factor that turns a bin magnitude into pixels there.
#include "analysis/scales.h"

#include <cmath>

#include "core/fixed_settings.h"

namespace analysis {

int16_t x[639];
uint16_t yscale[639];
int16_t shift = 0;
int16_t ys = 1;

void setup_xscale() {
  constexpr int half = core::fftlen / 2;
  for (int i = 0; i < 639; ++i) x[i] = static_cast<int16_t>(std::floor(i * core::fftlen / 1278.0 + 0.5));
  // Downwards, so each run of equal bins keeps only its leftmost column.
  for (int i = 638; i >= 1; --i) {
    if (x[i] == half) x[i] = -1;
    if (x[i] == x[i - 1]) x[i] = -1;
  }
}

void setup_linscales() {
  // A step below 1 (only from a damaged settings file) would divide by zero
  // or never leave the shift loop; it reads as the most sensitive step.
  const int step = ys < 1 ? 1 : ys;
  const double k = step <= 18 ? 6000.0 : 300.0;
  double base = k / (std::sqrt(static_cast<double>(core::ref_freq)) * (step * 3276.8));
  const double top_root = std::sqrt(static_cast<double>(core::SampleRate / 2));
  shift = 0;
  while (top_root * base < 32767.75) {
    base = 2 * base;
    ++shift;
  }
  for (int i = 0; i < 639; ++i) {
    if (x[i] == -1) {
      yscale[i] = 0;
      continue;
    }
    const int32_t f = (x[i] * core::SampleRate) / core::fftlen;
    yscale[i] = static_cast<uint16_t>(std::floor(std::sqrt(static_cast<double>(f)) * base + 0.5));
  }
}

}  // namespace analysis
