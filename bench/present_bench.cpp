// Presenting a frame as a window that keeps its last picture does it, beside
// the conversion of the whole Screen: the rows the presenter names as changed
// (plus the pointer's), or only the 32 x 16 tiles in them that differ,
// converted to ARGB through the 16 colours.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "core/program.h"
#include "frame_machine.h"
#include "machine/machine.h"
#include "machines/common/changed_areas.h"
#include "machines/common/redraw_rows.h"
#include "machines/common/render_frame.h"

namespace {

constexpr int W = machine::screen_width;
constexpr int H = machine::screen_height;
const char* const mode_names[] = {"",       "Normal",  "Voice Analyzer", "Bass/C/Treble",
                                  "Center", "Inverse", "Raw Sinus",      "3D Grid Plot"};
constexpr uint64_t refresh_us = 16667;  // 60 Hz; one block is 23.2 ms

enum class Redraw { whole, changed_rows, changed_tiles };

// What one present converts into the kept ARGB picture; returns the pixels.
class Presenter {
 public:
  explicit Presenter(Redraw how) : how_(how), argb_(std::size_t(W) * H) {}

  double present(const machine::FrameView& frame) {
    if (how_ == Redraw::whole) {
      common::render_frame(frame, argb_.data());
      return double(W) * H;
    }
    if (how_ == Redraw::changed_rows) {
      const common::RowSpans spans = rows_.next(frame);
      for (int i = 0; i < spans.count; ++i)
        common::render_rows(frame, argb_.data(), spans.span[i].top, spans.span[i].bottom);
      return double(spans.rows()) * W;
    }
    double pixels = 0;
    for (const common::Area& a : areas_.next(frame)) {
      common::render_area_to(frame, a, &argb_[std::size_t(a.top) * W + std::size_t(a.left)], W);
      pixels += double(a.right - a.left) * (a.bottom - a.top);
    }
    return pixels;
  }

  const uint32_t* argb() const { return argb_.data(); }

 private:
  Redraw how_;
  std::vector<uint32_t> argb_;
  common::RedrawRows rows_;
  common::ChangedAreas areas_;
};

// A frame of mode N, then its present: the presenter's row compare and copy,
// then the conversion. Counters: time per frame, the share of the screen
// converted per present, presents per frame, and the time per present of
// the machine's part alone (finding tiles, converting).
void mode_frame_presented(benchmark::State& state, Redraw how) {
  bench::RunningProgram program(int(state.range(0)));
  Presenter presenter(how);
  double presents = 0, pixels = 0, machine_ns = 0;
  program.machine().set_presenter(
      [&](const machine::FrameView& frame) {
        const auto start = std::chrono::steady_clock::now();
        pixels += presenter.present(frame);
        machine_ns += double(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                .count());
        presents += 1;
        benchmark::DoNotOptimize(presenter.argb());
      },
      refresh_us);
  for (int i = 0; i < 50; ++i) core::frame_pass();
  presents = pixels = machine_ns = 0;
  for (auto _ : state) {
    core::frame_pass();
    benchmark::ClobberMemory();
  }
  const double frames = double(state.iterations());
  state.counters["ns_per_frame"] =
      benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["converted_share"] = presents > 0 ? pixels / presents / (double(W) * H) : 0;
  state.counters["presents_per_frame"] = presents / frames;
  state.counters["machine_ns_per_present"] = presents > 0 ? machine_ns / presents : 0;
  state.SetLabel(mode_names[state.range(0)]);
}

void BM_mode_frame_presented_whole(benchmark::State& state) { mode_frame_presented(state, Redraw::whole); }
BENCHMARK(BM_mode_frame_presented_whole)->ArgName("mode")->DenseRange(1, 7);

void BM_mode_frame_presented_rows(benchmark::State& state) {
  mode_frame_presented(state, Redraw::changed_rows);
}
BENCHMARK(BM_mode_frame_presented_rows)->ArgName("mode")->DenseRange(1, 7);

void BM_mode_frame_presented_tiles(benchmark::State& state) {
  mode_frame_presented(state, Redraw::changed_tiles);
}
BENCHMARK(BM_mode_frame_presented_tiles)->ArgName("mode")->DenseRange(1, 7);

}  // namespace
