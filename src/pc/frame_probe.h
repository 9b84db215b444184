// The program's report of each processed frame to the machine (trace, shots).
#pragma once

#include "machine/machine.h"

namespace pc {
void frame_begun();
void frame_done(machine::FrameReport& report);  // fills begin_us and bg
machine::FrameView current_view();
}  // namespace pc
