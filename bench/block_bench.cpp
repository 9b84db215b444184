// One block's signal path as the frame loop runs it: window the recorded
// samples, transform them and turn the 639 columns into screen rows.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>

#include "analysis/buffers.h"
#include "analysis/fft.h"
#include "analysis/scales.h"
#include "bench_input.h"

namespace {

constexpr double block_period_s = double(core::fftlen) / core::SampleRate;  // 23.2 ms

// Newton steps on 32-bit values, starting from 32.
uint32_t integer_sqrt(uint32_t power) {
  // For power 10000, r goes 32, 172, 115, 100 and stops there. For power 0 it halves down to 1 and
  // returns 1, so the division never meets a zero r.
  uint32_t r = 32;
  uint32_t q;
  do {
    q = power / r;
    r = (r + q) >> 1;
  } while ((r > q ? r - q : q - r) > 1);
  return r;
}

void window_block(const int16_t* samples) {
  for (int i = 0; i < core::fftlen; ++i)
    analysis::fftdata[i] = static_cast<int16_t>((int32_t{samples[i]} * analysis::wind[i]) >> 15);
}

void display_values(std::array<int16_t, 639>& rows) {
  using namespace analysis;
  for (int k = 0; k < 639; ++k) {
    int16_t v;
    if (x[k] == -1) {
      // Repeats the column to the left, stored earlier in this same pass, so columns must run in
      // ascending order and x[0] must not be -1.
      v = lasty[k - 1];
    } else {
      const uint16_t p = BitReversed[x[k]];
      const int32_t re = fftdata[p];
      const int32_t im = fftdata[p + 1];
      // Two squares of -32768 add up to 2^31, which overflows int32_t but fits uint32_t, hence the
      // casts before the addition.
      const uint32_t power = uint32_t(re * re) + uint32_t(im * im);
      const uint32_t m = integer_sqrt(power);
      // Rows count downwards from 450: a scaled height of 100 gives row 350, while 440 would give
      // 10 and is held at 25.
      v = static_cast<int16_t>(450 - static_cast<int32_t>((uint32_t{yscale[k]} * m) >> shift));
      if (v < 25) v = 25;
    }
    rows[k] = v;
    lasty[k] = v;
  }
}

void BM_block_window_fft_columns(benchmark::State& state) {
  bench::prepare_analysis();
  const bench::Samples& recorded = bench::recorded_block();
  std::array<int16_t, 639> rows{};
  for (auto _ : state) {
    // The transform overwrites fftdata, so each pass must refill it from the recorded samples.
    window_block(recorded.data());
    analysis::realfft(analysis::fftdata);
    display_values(rows);
    benchmark::DoNotOptimize(rows.data());
    benchmark::ClobberMemory();
  }
  const double blocks = double(state.iterations());
  // An inverted rate is time divided by the value: 1000 blocks in 1 ms give 1000 ns per block.
  state.counters["ns_per_block"] =
      benchmark::Counter(blocks * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["fraction_of_block_period"] =
      benchmark::Counter(blocks * block_period_s, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_block_window_fft_columns);

}  // namespace
