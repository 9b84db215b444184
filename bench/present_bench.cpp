// Presenting a frame as a window that keeps its last picture does it: the
// rows the presenter names as changed (plus the pointer's) converted to ARGB
// through the 16 colours, beside the conversion of the whole Screen.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "core/program.h"
#include "frame_machine.h"
#include "machine/machine.h"
#include "machines/common/redraw_rows.h"
#include "machines/common/render_frame.h"

namespace {

const char* const mode_names[] = {"",       "Normal",  "Voice Analyzer", "Bass/C/Treble",
                                  "Center", "Inverse", "Raw Sinus",      "3D Grid Plot"};
constexpr uint64_t refresh_us = 16667;  // 60 Hz; one block is 23.2 ms

// A frame of mode N, then its present (the presenter's row compare and copy,
// then the changed rows converted, or the whole screen as before). Counters:
// time per frame, rows converted per present, presents per frame and the
// time of the conversion alone per present.
void mode_frame_presented(benchmark::State& state, bool changed_rows_only) {
  bench::RunningProgram program(int(state.range(0)));
  std::vector<uint32_t> argb(std::size_t(machine::screen_width) * machine::screen_height);
  common::RedrawRows redraw;
  double presents = 0, rows = 0, convert_ns = 0;
  program.machine().set_presenter(
      [&](const machine::FrameView& frame) {
        common::RowSpans spans = redraw.next(frame);
        if (!changed_rows_only) {
          spans.count = 1;
          spans.span[0] = {0, machine::screen_height};
        }
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < spans.count; ++i)
          common::render_rows(frame, argb.data(), spans.span[i].top, spans.span[i].bottom);
        convert_ns += double(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                .count());
        presents += 1;
        rows += spans.rows();
        benchmark::DoNotOptimize(argb.data());
      },
      refresh_us);
  for (int i = 0; i < 50; ++i) core::frame_pass();
  presents = rows = convert_ns = 0;
  for (auto _ : state) {
    core::frame_pass();
    benchmark::ClobberMemory();
  }
  const double frames = double(state.iterations());
  state.counters["ns_per_frame"] =
      benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["rows_per_present"] = presents > 0 ? rows / presents : 0;
  state.counters["presents_per_frame"] = presents / frames;
  state.counters["convert_ns_per_present"] = presents > 0 ? convert_ns / presents : 0;
  state.SetLabel(mode_names[state.range(0)]);
}

void BM_mode_frame_presented(benchmark::State& state) { mode_frame_presented(state, true); }
BENCHMARK(BM_mode_frame_presented)->ArgName("mode")->DenseRange(1, 7);

void BM_mode_frame_presented_whole(benchmark::State& state) { mode_frame_presented(state, false); }
BENCHMARK(BM_mode_frame_presented_whole)->ArgName("mode")->DenseRange(1, 7);

}  // namespace
