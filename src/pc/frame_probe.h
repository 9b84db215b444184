// The program's report of each processed frame to the machine (trace, shots).
#pragma once

#include "machine/machine.h"

namespace pc {

// The report is the machine's own; begin_us and bg are filled in here.
using FrameReport = machine::FrameReport;

void frame_begun();
void frame_done(const FrameReport& report);

}  // namespace pc
