// Converts the microphone's samples to 22050 Hz where a browser captures at
// another rate (the device's): windowed-sinc interpolation, low-passed below
// the lower of the two Nyquist frequencies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace browser {

class RateConverter {
 public:
  static constexpr int taps_per_side = 16;

  // from: the capture rate (Hz); to: the program's rate.
  RateConverter(double from, double to);

  // Converts n input samples, appending what they complete to out.
  void convert(const int16_t* in, std::size_t n, std::vector<int16_t>& out);

 private:
  static constexpr int table_steps = 256;  // kernel values per input sample

  double kernel(double t) const;

  double step_;                 // input samples per output sample
  double cutoff_;               // relative to the input's Nyquist frequency, at most 1
  double reach_;                // the kernel's half width in input samples
  std::vector<float> table_;    // the kernel at 0, 1/table_steps, ... reach_
  double next_;                 // input position of the next output sample, in history_
  std::vector<float> history_;  // input samples still needed by the kernel
};

}  // namespace browser
