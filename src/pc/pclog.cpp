/*
 * Formats printf-style lines and hands them to one replaceable sink, returning before any
 * formatting when none is set.
 */
#include "pc/pclog.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace pc {

namespace {
std::function<void(std::string_view)>& log_sink() {
  // Built on first use, so it exists even for a call made during static initialisation.
  static std::function<void(std::string_view)> sink;
  return sink;
}
}  // namespace

void set_log_sink(std::function<void(std::string_view line)> sink) { log_sink() = std::move(sink); }

void log_line(const char* format, ...) {
  if (!log_sink()) return;
  // A longer line is cut to 511 characters plus the terminating null.
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  log_sink()(text);
}

}  // namespace pc
