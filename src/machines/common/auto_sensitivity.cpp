/*
 * Reduces each frame to its loudest band and answers with at most one key. Rows count downward, so
 * the smallest value is the tallest bar. After a key, frames are ignored until the step changes or
 * the wait runs out, then the counts start from zero.
 */
#include "machines/common/auto_sensitivity.h"

#include <algorithm>

namespace common {

namespace {
constexpr int base_row = 450;
constexpr int first_step = 1, last_key_step = 20;
}  // namespace

double AutoSensitivity::step_gain(int step) {
  if (step < 1) step = 1;
  // Step 18 gives 333.3 and step 19 gives 15.8.
  return (step <= 18 ? 6000.0 : 300.0) / step;
}

void AutoSensitivity::restart(int ys) {
  ys_ = ys;
  frames_ = 0;
  low_run_ = 0;
  std::fill(std::begin(pinned_), std::end(pinned_), uint8_t{0});
}

int AutoSensitivity::key_after(const machine::FrameReport& report) {
  const bool gap = started_ && report.begin_us - last_us_ > gap_us;
  last_us_ = report.begin_us;
  if (!started_ || gap) {
    started_ = true;
    waiting_frames_ = 0;
    restart(report.ys);
  }
  if (waiting_frames_ > 0) {
    if (report.ys == ys_ && --waiting_frames_ > 0) return 0;
    waiting_frames_ = 0;
    restart(report.ys);
    return 0;  // this frame may still show the old step's picture
  }
  if (report.ys != ys_) restart(report.ys);

  const int top = report.menu ? 100 : 25;
  int loudest = base_row;
  for (int16_t band : report.bands) loudest = std::min<int>(loudest, band);
  const bool pinned = loudest <= top;
  // A ring: each frame overwrites the one eight frames back.
  pinned_[frames_ % pin_window] = pinned ? 1 : 0;
  ++frames_;

  // At step 10 with the loudest at row 250, 200 rows become 222; under 255 (60 % of 425, menu
  // hidden), this counts as low.
  const double raised = (base_row - loudest) * step_gain(ys_ - 1) / step_gain(ys_);
  const bool low = raised * 100 < double(low_percent) * (base_row - top);
  low_run_ = low ? low_run_ + 1 : 0;

  int key = 0;
  int pins = 0;
  for (uint8_t p : pinned_) pins += p;
  if (pins >= pins_for_down && ys_ < last_key_step)
    key = key_down;
  else if (low_run_ >= low_frames && ys_ > first_step)
    key = key_up;
  if (key != 0) waiting_frames_ = settle_frames;
  return key;
}

}  // namespace common
