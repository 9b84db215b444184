// The progress line of a video run on a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace sim {

// "video 42% 1085/2584 frames, 12.3x real time, 0:07 left", or without a
// known total "video 1085 frames, 12.3x real time".
std::string progress_text(uint64_t frames, std::optional<uint64_t> total, double video_seconds,
                          double wall_seconds);

// Rewrites one line on standard error a few times a second, and ends it with
// the final figures, when it is a terminal.
class ProgressLine {
 public:
  explicit ProgressLine(std::optional<uint64_t> total);
  void update(uint64_t frames, double video_seconds);
  void end();

 private:
  void show(uint64_t frames, double video_seconds);

  bool on_terminal_;
  std::optional<uint64_t> total_;
  std::chrono::steady_clock::time_point start_, last_;
  bool shown_ = false;
  uint64_t frames_ = 0;
  double video_seconds_ = 0;
};

}  // namespace sim
