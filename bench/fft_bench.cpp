// realfft on 512 points beside the real FFTs of kissfft (float) and FFTW
// (single precision), each on the same windowed block.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "analysis/fft.h"
#include "analysis/realfft_paths.h"
#include "bench_input.h"
#include "peer_ffts.h"

namespace {

using bench::Samples;

// realfft works in place, so each call starts from a fresh copy of the block.
void transform_copy(Samples& work) {
  std::memcpy(work.data(), bench::windowed_block().data(), sizeof(Samples));
  analysis::realfft(work.data());
}

// The path realfft takes by default (the fastest this processor has).
void BM_realfft(benchmark::State& state) {
  bench::prepare_analysis();
  state.SetLabel(analysis::fft_path_name(analysis::fft_path()));
  Samples work{};
  for (auto _ : state) {
    transform_copy(work);
    benchmark::DoNotOptimize(work.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_realfft);

// Each path forced in turn: 0 scalar, 1 SSE2, 2 AVX2, 3 SIMD128.
void BM_realfft_path(benchmark::State& state) {
  bench::prepare_analysis();
  const auto path = static_cast<analysis::FftPath>(state.range(0));
  const analysis::FftPath chosen = analysis::fft_path();
  if (!analysis::select_fft_path(path)) {
    state.SkipWithError("path not available on this processor or build");
    return;
  }
  state.SetLabel(analysis::fft_path_name(path));
  Samples work{};
  for (auto _ : state) {
    transform_copy(work);
    benchmark::DoNotOptimize(work.data());
    benchmark::ClobberMemory();
  }
  analysis::select_fft_path(chosen);
}
BENCHMARK(BM_realfft_path)->DenseRange(0, 3);

void run_peer(benchmark::State& state, std::unique_ptr<bench::PeerFft> peer) {
  if (!peer) {
    state.SkipWithError("library not found at build time");
    return;
  }
  for (auto _ : state) {
    peer->run();
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(peer->checksum());
}

void BM_kissfft_float_fftr(benchmark::State& state) { run_peer(state, bench::make_kissfft_real()); }
BENCHMARK(BM_kissfft_float_fftr);

void BM_fftwf_r2c_measure(benchmark::State& state) { run_peer(state, bench::make_fftw_real()); }
BENCHMARK(BM_fftwf_r2c_measure);

// The three transforms interleaved in batches within one benchmark, so that
// the ratios come from the same stretch of the run. Time reported: one batch
// of each.
void BM_realfft_ratio(benchmark::State& state) {
  bench::prepare_analysis();
  state.SetLabel(analysis::fft_path_name(analysis::fft_path()));
  auto kiss = bench::make_kissfft_real();
  auto fftw = bench::make_fftw_real();
  if (!kiss || !fftw) {
    state.SkipWithError("kissfft or FFTW not found at build time");
    return;
  }
  using clock = std::chrono::steady_clock;
  constexpr int batch = 64;
  Samples work{};
  double ours = 0, kiss_time = 0, fftw_time = 0;
  for (auto _ : state) {
    auto t0 = clock::now();
    for (int i = 0; i < batch; ++i) {
      transform_copy(work);
      benchmark::ClobberMemory();
    }
    auto t1 = clock::now();
    for (int i = 0; i < batch; ++i) {
      kiss->run();
      benchmark::ClobberMemory();
    }
    auto t2 = clock::now();
    for (int i = 0; i < batch; ++i) {
      fftw->run();
      benchmark::ClobberMemory();
    }
    auto t3 = clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    kiss_time += std::chrono::duration<double>(t2 - t1).count();
    fftw_time += std::chrono::duration<double>(t3 - t2).count();
  }
  const double transforms = double(state.iterations()) * batch;
  state.counters["realfft_ns"] = ours / transforms * 1e9;
  state.counters["kissfft_ns"] = kiss_time / transforms * 1e9;
  state.counters["fftwf_ns"] = fftw_time / transforms * 1e9;
  benchmark::DoNotOptimize(work.data());
  benchmark::DoNotOptimize(kiss->checksum() + fftw->checksum());
  state.counters["realfft_over_kissfft"] = ours / kiss_time;
  state.counters["realfft_over_fftwf"] = ours / fftw_time;
}
BENCHMARK(BM_realfft_ratio);

}  // namespace
