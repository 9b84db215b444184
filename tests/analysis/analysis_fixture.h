// Shared helpers of the analysis tests: tables set up once, blocks built from
// formulas, bins read back through BitReversed and a double-precision DFT.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/buffers.h"
#include "analysis/fft.h"
#include "core/fixed_settings.h"

namespace analysis_test {

constexpr int N = core::fftlen;
constexpr int P = N / 2;
constexpr double two_pi = 6.283185307179586;

using Block = std::array<int16_t, N>;

// Blocks the program would hold for the whole run but a test replaces: kept
// reachable, as they would be in the program.
inline void keep(const void* block) {
  static auto* kept = new std::vector<const void*>;  // never destroyed
  if (block != nullptr) kept->push_back(block);
}

// Buffers and FFT tables exist for every test; set up once per program.
inline void ensure_tables() {
  static bool ready = false;
  if (ready) return;
  for (const int16_t* b : {analysis::buffer[0], analysis::buffer[1], analysis::fftdata, analysis::wind})
    keep(b);
  analysis::setup_buffers(core::fftlen);
  analysis::InitializeFFT(core::fftlen);
  ready = true;
}

inline Block block_of(const std::function<double(int)>& sample) {
  Block b{};
  for (int n = 0; n < N; ++n) b[n] = static_cast<int16_t>(std::lround(sample(n)));
  return b;
}

inline Block transformed(Block b) {
  ensure_tables();
  analysis::realfft(b.data());
  return b;
}

struct Bin {
  int re;
  int im;
  double magnitude() const { return std::hypot(re, im); }
};

inline Bin bin(const Block& spectrum, int k) {
  int p = analysis::BitReversed[k];
  return {spectrum[p], spectrum[p + 1]};
}

// X[k] / P: the scaling the transform delivers.
inline std::complex<double> reference_bin(const Block& input, int k) {
  std::complex<double> sum = 0.0;
  for (int n = 0; n < N; ++n) sum += double(input[n]) * std::polar(1.0, -two_pi * double(n) * k / N);
  return sum / double(P);
}

// Runs a call that must end the program; returns its exit status and console text.
struct Ending {
  int status = -1;
  std::string text;
};
Ending run_until_exit(const std::function<void()>& call);

}  // namespace analysis_test
