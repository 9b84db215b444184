/*
 * Passes the start and end of each program frame to the machine, adding the saved start time and
 * the colour in palette register 0; with no machine installed both calls do nothing.
 */
#include "pc/frame_probe.h"

#include "machine/machine.h"
#include "pc/present.h"
#include "pc/screen.h"

namespace pc {

namespace {
uint64_t frame_begin_us = 0;
}

void frame_begun() {
  if (!machine::installed()) return;
  frame_begin_us = machine::current().now_us();
  machine::current().frame_begun();
}

void frame_done(const FrameReport& report) {
  if (!machine::installed()) return;
  machine::FrameReport out = report;
  out.begin_us = frame_begin_us;
  Rgb6 bg = screen().registers[0];
  out.bg[0] = bg.r;
  out.bg[1] = bg.g;
  out.bg[2] = bg.b;
  machine::current().frame_done(out, current_view());
}

}  // namespace pc
