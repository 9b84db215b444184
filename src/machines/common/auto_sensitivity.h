// Automatic sensitivity: watches each frame's band values and presses Up or
// Down as a user would. Fast down while the loudest bar pins at the top,
// slowly up while it stays low enough that one step more would not pin it.
//
// The rule, at the program's 43 frames a second:
//  - pinned: the loudest band value reaches the top row (100 with the menu
//    bar shown, 25 with it hidden);
//  - Down when 3 of the last 8 frames (about 0.19 s) were pinned, below step 20;
//  - Up when for the last 172 frames (about 4 s) the loudest bar, raised by
//    the gain of one step more, stayed under 60 % of the height from the base
//    line (row 450) to the top, above step 1;
//  - after a key the watch starts again once the step has changed; a change
//    of the step by anything else, or a gap of more than 0.25 s between frames
//    (a frozen display, a pause, a held slider, a key wait), starts it again
//    too. So it never presses while the program shows no frames.
// A steady tone cannot make it flicker: Down needs the tone at the top, and
// Up back to that step needs it under 60 % of the top there.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace common {

class AutoSensitivity {
 public:
  static constexpr int key_up = 256 + 72;
  static constexpr int key_down = 256 + 80;

  static constexpr int pin_window = 8;     // frames looked at for pinning
  static constexpr int pins_for_down = 3;  // pinned frames among them
  static constexpr int low_frames = 172;   // frames the bars must stay low
  static constexpr int low_percent = 60;   // of the height to the top, one step up
  static constexpr uint64_t gap_us = 250000;
  static constexpr int settle_frames = 10;  // longest wait for a key to act

  // The key to press after this frame (key_up, key_down), or 0 for none.
  int key_after(const machine::FrameReport& report);

  // The bars' height gain of a step, relative (the program's linear scale:
  // 1 / step, twenty times less from step 19 on).
  static double step_gain(int step);

 private:
  void restart(int ys);

  bool started_ = false;
  uint64_t last_us_ = 0;
  int ys_ = 0;              // the step the watch began at
  int waiting_frames_ = 0;  // > 0: a key was pressed, its step not yet seen
  int frames_ = 0;          // frames watched at this step
  uint8_t pinned_[pin_window] = {};
  int low_run_ = 0;  // frames in a row that were low enough to go up
};

}  // namespace common
