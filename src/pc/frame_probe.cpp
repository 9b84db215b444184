#include "pc/frame_probe.h"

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

void frame_done(machine::FrameReport& report) {
  report.begin_us = frame_begin_us;
  Rgb6 bg = screen().registers[0];
  report.bg[0] = bg.r;
  report.bg[1] = bg.g;
  report.bg[2] = bg.b;
  if (machine::installed()) machine::current().frame_done(report, current_view());
}

}  // namespace pc
