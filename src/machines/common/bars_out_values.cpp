/*
 * Turns a frame's screen rows, spectrum and sample block into output levels. A row becomes 0..1
 * through row_level, or through mode_level where the drawing mode grows its bars another way.
 * BarsAnalyser::frame picks between the 14 drawn bars and log-spaced ones, then has fill_wled add
 * the sound-sync fields. Only smooth_ changes from frame to frame, so a stream's frames go through
 * one analyser, in order.
 */
#include "machines/common/bars_out_values.h"

#include <algorithm>
#include <cmath>

namespace common {

namespace {

constexpr int base_row = 450;
constexpr int display_values = 639;
constexpr int bins = 256;
constexpr double bin_hz = double(machine::capture_rate) / 512;

int graph_top(bool menu) { return menu ? 100 : 25; }

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Each mode's bar as a level: Normal and the modes without 14 bars grow up
// from row 450, Center both ways from its middle row, Inverse down from its top.
double mode_level(int mode, int row, bool menu) {
  const double full = base_row - graph_top(menu);
  // The middle is row 280 with the menu and 240 without, and half the graph's height is a full
  // level: with the menu, row 105 gives 2 * 175 / 350 = 1.
  if (mode == 4) return clamp01(2.0 * ((menu ? 280 : 240) - row) / full);
  if (mode == 5) return clamp01((row - (menu ? 100 : 20)) / full);
  return row_level(row, menu);
}

}  // namespace

double row_level(int row, bool menu) {
  return clamp01(double(base_row - row) / (base_row - graph_top(menu)));
}

void drawn_bar_levels(const machine::FrameReport& report, std::vector<double>& bars,
                      std::vector<double>& peaks) {
  const bool menu = report.menu != 0;
  bars.resize(14);
  for (int i = 0; i < 14; ++i) bars[i] = mode_level(report.mode, report.bars[i], menu);
  peaks.clear();
  if (report.mode != 1 && report.mode != 5) return;  // only these modes hold markers on 14 bars
  peaks.resize(14);
  for (int i = 0; i < 14; ++i) peaks[i] = mode_level(report.mode, report.peaks[i], menu);
}

std::vector<double> spaced_bar_levels(const int16_t* cols, bool menu, int count) {
  // Index 2 is the first showing bin 1 (43 Hz); index k shows about 17.25 Hz * k.
  constexpr double lo = 2, hi = display_values;
  std::vector<double> out(count, 0.0);
  if (cols == nullptr) return out;
  for (int i = 0; i < count; ++i) {
    int begin = int(lo * std::pow(hi / lo, double(i) / count));
    int end = int(lo * std::pow(hi / lo, double(i + 1) / count));
    // Capping begin at 638 leaves room for a span of one value, so min_element never gets an empty
    // range. With 256 bars the lowest spans are narrower than one index: bars 0 and 1 both cover
    // index 2 alone and show the same level.
    begin = std::min(begin, display_values - 1);
    end = std::clamp(end, begin + 1, display_values);
    int row = *std::min_element(cols + begin, cols + end);  // the loudest value of the span
    out[i] = row_level(row, menu);
  }
  return out;
}

BarsFrame BarsAnalyser::frame(uint64_t number, const machine::FrameReport& report) {
  BarsFrame f;
  f.number = number;
  f.t_ms = report.begin_us / 1000;
  f.mode = report.mode;
  f.range = report.bar_range;
  f.clip = report.clip != 0;
  f.labels = report.labels;
  const bool menu = report.menu != 0;
  // With spaced bars the peaks stay empty whatever the mode.
  if (bar_count_ == 0)
    drawn_bar_levels(report, f.bars, f.peaks);
  else
    f.bars = spaced_bar_levels(report.cols, menu, bar_count_);
  for (int i = 0; i < 14; ++i) f.bands[i] = row_level(report.bands[i], menu);
  fill_wled(report, f.wled);
  return f;
}

void BarsAnalyser::fill_wled(const machine::FrameReport& report, WledValues& out) {
  const bool menu = report.menu != 0;
  if (report.cols != nullptr && report.col_bins != nullptr) {
    float level[16] = {};
    for (int k = 0; k < display_values; ++k) {
      const int bin = report.col_bins[k];
      if (bin < 1) continue;
      const double hz = bin * bin_hz;
      // The first edge above hz, less one, is the channel that holds it: 43 Hz finds 86 at index 1
      // and lands in channel 0. Below 43 Hz gives -1 and from 9259 Hz up gives 16, both skipped.
      auto edge = std::upper_bound(wled_channel_edges.begin(), wled_channel_edges.end(), int(std::floor(hz)));
      const auto channel = edge - wled_channel_edges.begin() - 1;
      if (channel < 0 || channel >= 16) continue;
      level[channel] = std::max(level[channel], float(row_level(report.cols[k], menu)));
    }
    for (int c = 0; c < 16; ++c) out.fft[c] = uint8_t(std::lround(level[c] * 255));
  }
  if (report.spectrum != nullptr && report.bin_index != nullptr) {
    float mag[bins] = {};
    for (int b = 1; b < bins; ++b) {
      const double re = report.spectrum[report.bin_index[b]], im = report.spectrum[report.bin_index[b] + 1];
      mag[b] = float(std::sqrt(re * re + im * im));
    }
    const int peak = int(std::max_element(mag + 1, mag + bins) - mag);
    out.magnitude = mag[peak];
    double where = peak;
    if (peak > 1 && peak < bins - 1) {  // the top of a parabola through the three bins
      const double a = mag[peak - 1], b = mag[peak], c = mag[peak + 1];
      const double d = a - 2 * b + c;
      // Three equal bins give d = 0 and have no top to find. Magnitudes 2, 4, 3 give d = -3 and
      // move the peak 1/6 of a bin towards the 3.
      if (d < 0) where += 0.5 * (a - c) / d;
    }
    out.major_peak = mag[peak] > 0 ? float(std::clamp(where * bin_hz, 1.0, 11025.0)) : 1.0f;
  }
  if (report.block != nullptr) {
    double sum = 0;
    for (int i = 0; i < 512; ++i) sum += double(report.block[i]) * report.block[i];
    const double rms = std::sqrt(sum / 512);
    // A full-scale sine has an RMS of 32767 / sqrt(2), which these factors bring to 255; a
    // full-scale square wave would reach about 360 and is capped.
    const float raw = float(std::min(255.0, rms * std::sqrt(2.0) * 255 / 32767));
    out.sample_raw = raw;
    // A beat: the level jumps by half again above its smoothed value (and by 16 at least).
    out.sample_peak = report.clip != 0 || (raw > smooth_ * 1.5f && raw - smooth_ >= 16);
    // Comes after the beat test, which needs the level from before this block: from 40, a raw 80
    // is a beat and moves it to 50.
    smooth_ += (raw - smooth_) * 0.25f;
    out.sample_smth = smooth_;
  }
}

}  // namespace common
