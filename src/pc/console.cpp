// Placeholder: replaced by the console.
#include "pc/console.h"

#include <cstdarg>
#include <cstdio>

#include "pc/devices.h"

int kbhit() { return 0; }
int getch() { return 27; }
void delay(unsigned) {}
int con_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
  return n;
}

namespace pc {
uint32_t bios_tick_count() { return 0; }
uint8_t bios_shift_flags() { return 0; }
void set_console_sink(std::function<void(std::string_view)>) {}
void reset_keyboard() {}
namespace detail {
void keyboard_push(int) {}
}  // namespace detail
}  // namespace pc
