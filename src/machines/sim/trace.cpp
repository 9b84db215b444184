/*
 * Turns a frame report into a line of JSON by appending to one string. The frame number opens the
 * object, and the two helpers add the other members behind it in call order.
 */
#include "machines/sim/trace.h"

namespace sim {

namespace {

// Begins with a comma, so it must follow an earlier member. The key is written unescaped.
template <typename T>
void append_array(std::string& out, const char* key, const T* values, int count) {
  out += ',';
  out += '"';
  out += key;
  out += "\":[";
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += ',';
    out += std::to_string(static_cast<long>(values[i]));
  }
  out += ']';
}

void append_field(std::string& out, const char* key, long long value) {
  out += ",\"";
  out += key;
  out += "\":";
  out += std::to_string(value);
}

}  // namespace

std::string trace_line(uint64_t frame, const machine::FrameReport& report, bool with_cols) {
  std::string out = "{\"frame\":" + std::to_string(frame);
  // Whole milliseconds, cut off rather than rounded: 23219 us gives 23.
  append_field(out, "t_ms", static_cast<long long>(report.begin_us / 1000));
  append_field(out, "mode", report.mode);
  append_field(out, "menu", report.menu);
  append_field(out, "help", report.help);
  append_array(out, "bands", report.bands, 14);
  append_array(out, "bars", report.bars, 14);
  append_array(out, "bg", report.bg, 3);
  append_field(out, "clip", report.clip);
  append_field(out, "windfunc", report.windfunc);
  append_field(out, "ys", report.ys);
  append_field(out, "bar_range", report.bar_range);
  // Needs both the caller's wish and a report that carries columns; otherwise the key is left out,
  // not written empty.
  if (with_cols && report.cols != nullptr) append_array(out, "cols", report.cols, trace_columns);
  out += "}\n";
  return out;
}

}  // namespace sim
