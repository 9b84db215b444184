// The palette conversion that presenting needs: 640 x 480 colour indices to
// ARGB through the 16 colours, as the desktop window does it, beside the plain
// table lookup per pixel in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "machine/machine.h"
#include "machines/common/index_to_argb.h"

namespace {

constexpr std::size_t pixel_count = std::size_t(machine::screen_width) * machine::screen_height;

// The fixed seed gives both benchmarks identical pixels and colours. The member initialisers size
// the vectors before the constructor body fills them.
struct Picture {
  std::vector<uint8_t> indices = std::vector<uint8_t>(pixel_count);
  uint32_t colours[16] = {};
  std::vector<uint32_t> argb = std::vector<uint32_t>(pixel_count);
  Picture() {
    std::mt19937 rng(7);
    for (auto& i : indices) i = uint8_t(rng() & 15);
    // Forces the alpha byte to opaque: random low bits 0x123456 become 0xFF123456.
    for (auto& c : colours) c = 0xFF000000u | (rng() & 0xFFFFFFu);
  }
};

void lookup_per_pixel(const uint8_t* indices, const uint32_t colours[16], uint32_t* out) {
  // The mask keeps the lookup inside the 16 entries: an index of 0x1F would read entry 15.
  for (std::size_t i = 0; i < pixel_count; ++i) out[i] = colours[indices[i] & 15];
}

void conversion_counters(benchmark::State& state) {
  // Elapsed time divided by screens converted: 2000 screens in one second give 500000 ns each.
  state.counters["ns_per_screen"] = benchmark::Counter(
      double(state.iterations()) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_palette_desktop(benchmark::State& state) {
  // Built before the timed loop, so allocation and random filling are not measured.
  Picture p;
  for (auto _ : state) {
    common::indices_to_argb(p.indices.data(), p.colours, p.argb.data(), pixel_count);
    benchmark::DoNotOptimize(p.argb.data());
    benchmark::ClobberMemory();
  }
  conversion_counters(state);
}
BENCHMARK(BM_palette_desktop);

void BM_palette_lookup_per_pixel(benchmark::State& state) {
  Picture p;
  for (auto _ : state) {
    lookup_per_pixel(p.indices.data(), p.colours, p.argb.data());
    // Together with the clobber below, this makes the compiler treat the output as used, so the
    // conversion cannot be dropped.
    benchmark::DoNotOptimize(p.argb.data());
    benchmark::ClobberMemory();
  }
  conversion_counters(state);
}
BENCHMARK(BM_palette_lookup_per_pixel);

}  // namespace
