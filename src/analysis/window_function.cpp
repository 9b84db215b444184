// The window table: one of seven windows in Q15 (32767 stands for 1.0).
#include <cmath>

#include "analysis/buffers.h"
#include "core/fixed_settings.h"

namespace analysis {

namespace {

// Fills wind with one weight per FFT sample from the formula that windfunc selects, Hamming for an
// unlisted value. The table holds its shape until compute_window_function runs again, so a change
// of windfunc or alpha needs a new call.
constexpr double two_pi = 6.283185307179586;
constexpr double four_pi = 12.566370614359172;

double window_value(int j, double n) {
  switch (windfunc) {
    case 1:  // Hanning
      return 0.5 - 0.5 * std::cos(two_pi * j / n);
    case 2:  // Blackman
      return 0.42 - 0.5 * std::cos(two_pi * j / n) + 0.08 * std::cos(four_pi * j / n);
    case 3: {  // Gaussian
      double d = 2.0 * j - n;
      return std::exp(-alpha * d * d / (n * n));
    }
    case 4: {  // Welch
      // Dividing by n + 1 keeps d above -1, so even sample 0 has a weight above zero.
      double d = (2.0 * j - n) / (n + 1.0);
      return 1.0 - d * d;
    }
    case 5:  // Parzen
      return 1.0 - std::fabs((2.0 * j - n) / (n + 1.0));
    case 6:  // Rectangular
      return 1.0;
    default:  // Hamming
      return 0.54 - 0.46 * std::cos(two_pi * j / n);
  }
}

}  // namespace

void compute_window_function() {
  const double n = core::fftlen;
  for (int j = 0; j < core::fftlen; ++j) {
    // Rounds to nearest; weight 1.0 becomes 32767, the most an int16_t holds.
    double scaled = std::floor(window_value(j, n) * 32767.0 + 0.5);
    wind[j] = static_cast<int16_t>(scaled);
  }
}

}  // namespace analysis
