/*
 * Formats the state of a video run and redraws it in place on standard error. The update calls
 * store the newest figures and redraw at intervals; the end call draws the stored figures once
 * more and closes the line. Nothing is drawn when standard error is not a terminal.
 */
#include "machines/sim/video/progress.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

namespace sim {

namespace {
constexpr auto update_interval = std::chrono::milliseconds(250);
}

std::string progress_text(uint64_t frames, std::optional<uint64_t> total, double video_seconds,
                          double wall_seconds) {
  double speed = wall_seconds > 0 ? video_seconds / wall_seconds : 0;
  char text[160];
  if (!total || *total == 0) {
    std::snprintf(text, sizeof text, "video %llu frames, %.1fx real time",
                  static_cast<unsigned long long>(frames), speed);
    return text;
  }
  // Frames beyond the expected total are not counted, so the percentage stops at 100 and the
  // subtraction below cannot wrap. With 500 of 2000 frames after 10 s the rate is 50 a second,
  // which gives 25% and 0:30 left.
  uint64_t done = std::min(frames, *total);
  double rate = wall_seconds > 0 ? static_cast<double>(done) / wall_seconds : 0;
  long left = rate > 0 ? std::lround(static_cast<double>(*total - done) / rate) : 0;
  std::snprintf(text, sizeof text, "video %d%% %llu/%llu frames, %.1fx real time, %ld:%02ld left",
                static_cast<int>(100 * done / *total), static_cast<unsigned long long>(done),
                static_cast<unsigned long long>(*total), speed, left / 60, left % 60);
  return text;
}

ProgressLine::ProgressLine(std::optional<uint64_t> total)
    : on_terminal_(isatty(STDERR_FILENO) == 1),
      total_(total),
      start_(std::chrono::steady_clock::now()),
      last_(start_) {}

void ProgressLine::show(uint64_t frames, double video_seconds) {
  std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start_;
  // The carriage return goes back to the line's start, and the escape sequence clears what a
  // longer earlier text left behind.
  std::fprintf(stderr, "\rtormeld-sim: %s\x1b[K",
               progress_text(frames, total_, video_seconds, wall.count()).c_str());
  std::fflush(stderr);
  shown_ = true;
}

void ProgressLine::update(uint64_t frames, double video_seconds) {
  // Stored before the early returns, so that end() has the latest figures even when this call
  // draws nothing.
  frames_ = frames;
  video_seconds_ = video_seconds;
  if (!on_terminal_) return;
  auto now = std::chrono::steady_clock::now();
  if (now - last_ < update_interval) return;
  last_ = now;
  show(frames, video_seconds);
}

void ProgressLine::end() {
  // A run shorter than one update still ends with its figures.
  if (!on_terminal_ || (!shown_ && frames_ == 0)) return;
  show(frames_, video_seconds_);
  std::fputc('\n', stderr);
  // Cleared so that a second end() without an update between them prints nothing.
  shown_ = false;
  frames_ = 0;
}

}  // namespace sim
