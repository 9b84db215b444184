// One frame's values for the bar outputs: the bars as shown, levels 0..1
// where 1 is the top of the graph, and the WLED sound-sync fields.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "machine/machine.h"

namespace common {

// WLED's 16 channels, the Hz where each begins; the last ends at 9259 Hz.
constexpr std::array<int, 17> wled_channel_edges = {43,   86,   129,  216,  301,  430,  560,  818, 1120,
                                                    1421, 1895, 2412, 3015, 3704, 4479, 7106, 9259};

struct WledValues {
  float sample_raw = 0;   // the block's level, 0..255 (a full-scale sine 255)
  float sample_smth = 0;  // sample_raw smoothed over about four frames
  bool sample_peak = false;
  uint8_t fft[16] = {};
  float magnitude = 0;   // the loudest bin's magnitude (FFT units)
  float major_peak = 1;  // its frequency, Hz, 1..11025
};

struct BarsFrame {
  uint64_t number = 0;  // 1 for the first processed frame
  uint64_t t_ms = 0;
  int mode = 0;
  int range = 0;
  bool clip = false;
  const char* const* labels = nullptr;  // 14 static texts, or none
  std::vector<double> bars;             // 14 or --bars N levels
  std::vector<double> peaks;            // 14 peak-marker levels; empty in modes without markers
  std::array<double, 14> bands = {};
  WledValues wled;
};

// A display row as a level of the graph: 450 is 0, the top of the graph
// (row 100 with the menu bar shown, 25 without) is 1.
double row_level(int row, bool menu);

// Turns reports into frames; keeps what lasts from frame to frame.
class BarsAnalyser {
 public:
  // bar_count 0: the 14 bars as drawn; 2..256: log-spaced from the display values.
  explicit BarsAnalyser(int bar_count) : bar_count_(bar_count) {}
  BarsFrame frame(uint64_t number, const machine::FrameReport& report);

 private:
  void fill_wled(const machine::FrameReport& report, WledValues& out);
  int bar_count_;
  float smooth_ = 0;
};

// The 14 bars as their mode draws them, each as a level.
void drawn_bar_levels(const machine::FrameReport& report, std::vector<double>& bars,
                      std::vector<double>& peaks);
// N log-spaced bars from the 639 display values, 43 Hz to 11 kHz.
std::vector<double> spaced_bar_levels(const int16_t* cols, bool menu, int count);

}  // namespace common
