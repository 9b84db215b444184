/*
 * Synthesises one block of two tones plus seeded noise and keeps it in a function-local static.
 * The windowed copy is derived from that block, also once. Asking for it first runs the guarded
 * table set-up, because the window must exist before the multiplication.
 */
#include "bench_input.h"

#include <cmath>
#include <random>

#include "analysis/buffers.h"
#include "analysis/fft.h"
#include "analysis/scales.h"

namespace bench {

const Samples& recorded_block() {
  static const Samples block = [] {
    Samples s{};
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> noise(-500, 500);
    const double two_pi = 6.283185307179586;
    for (int n = 0; n < core::fftlen; ++n) {
      double v = 9000 * std::cos(two_pi * 11.3 * n / core::fftlen) +
                 5000 * std::sin(two_pi * 73.7 * n / core::fftlen) + noise(rng);
      // The sum stays within 9000 + 5000 + 500 = 14500 either way, so it fits int16_t without
      // clipping.
      s[n] = static_cast<int16_t>(std::lround(v));
    }
    return s;
  }();
  return block;
}

void prepare_analysis() {
  static bool ready = false;
  if (ready) return;
  analysis::setup_buffers(core::fftlen);
  analysis::windfunc = 1;
  analysis::compute_window_function();
  analysis::InitializeFFT(core::fftlen);
  analysis::setup_xscale();
  analysis::ys = 10;
  analysis::setup_linscales();
  ready = true;
}

const Samples& windowed_block() {
  static const Samples block = [] {
    prepare_analysis();
    Samples s{};
    for (int i = 0; i < core::fftlen; ++i)
      s[i] = static_cast<int16_t>((int32_t{recorded_block()[i]} * analysis::wind[i]) >> 15);
    return s;
  }();
  return block;
}

}  // namespace bench
