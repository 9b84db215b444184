// The program's report of each processed frame to the machine (trace, shots).
#pragma once

#include <cstdint>

namespace machine {
struct FrameView;
}

namespace pc {

struct FrameReport {
  int mode = 0;  // 1..7, 0 for no mode flag
  int menu = 0;
  int help = 0;
  int16_t bands[14] = {};
  int16_t bars[14] = {};
  int clip = 0;
  int windfunc = 0;
  int ys = 0;
  int bar_range = 0;
  const int16_t* cols = nullptr;  // 639 display values
};

void frame_begun();
void frame_done(const FrameReport& report);

// The screen as presented: colour indices and the colours they show now.
machine::FrameView current_view();

}  // namespace pc
