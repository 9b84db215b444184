#include "pc/frame_probe.h"

#include <algorithm>

#include "machine/machine.h"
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
  machine::FrameReport out;
  out.begin_us = frame_begin_us;
  out.mode = report.mode;
  out.menu = report.menu;
  out.help = report.help;
  std::copy(std::begin(report.bands), std::end(report.bands), out.bands);
  std::copy(std::begin(report.bars), std::end(report.bars), out.bars);
  Rgb6 bg = screen().registers[0];
  out.bg[0] = bg.r;
  out.bg[1] = bg.g;
  out.bg[2] = bg.b;
  out.clip = report.clip;
  out.windfunc = report.windfunc;
  out.ys = report.ys;
  out.bar_range = report.bar_range;
  out.cols = report.cols;
  machine::current().frame_done(out, current_view());
}

}  // namespace pc
