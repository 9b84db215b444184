// Whole frames of each display mode as the frame loop runs them: the block
// conditioned, transformed, turned into display values and bands, and drawn
// into the Screen; optionally followed by the palette conversion that
// presenting needs (640 x 480 indices to RGB through the 16 colours).
#include <benchmark/benchmark.h>

#include <vector>

#include "core/fixed_settings.h"
#include "core/program.h"
#include "frame_machine.h"
#include "machine/machine.h"
#include "machines/common/render_frame.h"
#include "pc/present.h"

namespace {

constexpr double block_period_s = double(core::fftlen) / core::SampleRate;  // 23.2 ms
const char* const mode_names[] = {"",       "Normal",  "Voice Analyzer", "Bass/C/Treble",
                                  "Center", "Inverse", "Raw Sinus",      "3D Grid Plot"};

void frame_counters(benchmark::State& state) {
  const double frames = double(state.iterations());
  state.counters["ns_per_frame"] =
      benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["fraction_of_block_period"] =
      benchmark::Counter(frames * block_period_s, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(mode_names[state.range(0)]);
}

// Frame cost of one mode, drawing into the Screen included.
void BM_mode_frame(benchmark::State& state) {
  bench::RunningProgram program(int(state.range(0)));
  for (int i = 0; i < 50; ++i) core::frame_pass();  // past the first frames' resets
  for (auto _ : state) {
    core::frame_pass();
    benchmark::ClobberMemory();
  }
  frame_counters(state);
}
BENCHMARK(BM_mode_frame)->ArgName("mode")->DenseRange(1, 7);

// The same frame, then the conversion of the whole Screen to ARGB through the
// 16 colours exactly as the desktop window does before its texture upload.
void BM_mode_frame_with_palette(benchmark::State& state) {
  bench::RunningProgram program(int(state.range(0)));
  std::vector<uint32_t> argb(std::size_t(machine::screen_width) * machine::screen_height);
  for (int i = 0; i < 50; ++i) core::frame_pass();
  for (auto _ : state) {
    core::frame_pass();
    common::render_frame(pc::current_view(), argb.data());
    benchmark::DoNotOptimize(argb.data());
    benchmark::ClobberMemory();
  }
  frame_counters(state);
}
BENCHMARK(BM_mode_frame_with_palette)->ArgName("mode")->DenseRange(1, 7);

}  // namespace
